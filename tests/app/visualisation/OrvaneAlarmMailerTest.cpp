/*
 * Checks which alarms become mails and what the mails contain, for both senders: the SCADA runner,
 * fed with alarm events, and a page, whose request goes through OrvanePageEvents. Both send
 * through an account on a local test service that records what arrives. Sending is asynchronous,
 * so the tests wait for a number of mails and then compare the whole list.
 */
#include "app/account/AccountFakes.h"

#include "visualisation/OrvaneAlarmMailer.h"

#include "app/ControlledEditorState.h"
#include "app/connection/ConnectionTestSupport.h"
#include "connection/BoardConnections.h"
#include "shell/QvnDocument.h"
#include "visualisation/OrvaneHostEvent.h"
#include "visualisation/OrvanePageEvents.h"
#include "visualisation/OrvaneScadaRunner.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tarvik {
namespace {

using connection_test::eventually;

/// Alarm mails of the SCADA runner and of a page, through an account on the test service.
class OrvaneAlarmMailerTest : public test::AccountFixture, public ::testing::Test {
protected:
    ~OrvaneAlarmMailerTest() override {
        // The runner holds a reference to the connections, so it has to go first; both go before
        // the state, settings and account they use.
        runner.reset();
        connections.reset();
    }

    OrvaneScadaRunner& runnerOf(QvnDocument& document) {
        // Kept as a member because the runner only refers to it and needs it for its whole life.
        connections = std::make_unique<BoardConnections>(settings.store, state.sim(), document);
        OrvaneScadaRunner::Options options;
        options.account = account.get();
        runner = std::make_unique<OrvaneScadaRunner>(document, state, *connections, options);
        return *runner;
    }
    // The flag `mail` says whether the event asks for a mail; `raised` being false means the alarm
    // has ended.
    static OrvaneScadaAlarmEvent event(const std::string& id, bool mail, bool raised = true) {
        return {id, "Teplota kotle", "warning", raised, 1'800'000'000.0, mail};
    }
    /// Waits for the mails to reach `count`; the later sends follow the earlier ones.
    std::vector<nlohmann::json> mails(std::size_t count) {
        // Waits for at least this many and returns all of them, so callers check the exact size to
        // notice an extra mail.
        EXPECT_TRUE(eventually([&] { return service.orvaneAlarmMails().size() >= count; }));
        return service.orvaneAlarmMails();
    }

    QTemporaryDir folder;
    test::ControlledEditorState state;
    connection_test::TemporarySettings settings;
    std::unique_ptr<BoardConnections> connections;
    std::unique_ptr<OrvaneScadaRunner> runner;
};

TEST_F(OrvaneAlarmMailerTest, TheRunnerMailsOnlyEventsThatAskAndOnlyWhenSignedIn) {
    QvnDocument unsaved;
    // Saving returns an error, so a false result means success. The file name gives the project
    // its name: linka.jzt becomes "linka".
    ASSERT_FALSE(unsaved.saveAs(QDir(folder.path()).filePath("linka.jzt")));
    OrvaneScadaRunner& scada = runnerOf(unsaved);
    // Asks for a mail, but nobody is signed in yet, so it is dropped and not sent after the
    // sign-in.
    scada.handleAlarm(event("nesignovany", true));
    ASSERT_FALSE(test::signIn(*account, "zak@skola.cz", "heslo"));
    scada.handleAlarm(event("bez-mailu", false));
    // Asks for a mail about an alarm that has ended, which arrives with "cleared" set to true.
    scada.handleAlarm(event("kotel", true, false));
    mails(1);
    // A mail sent after the first arrived marks the end: nothing else came in between.
    scada.handleAlarm(event("konec", true));
    // Four events were handled, but only "kotel" and "konec" may arrive; a mail from either of the
    // others would come before the last one and shift the list.
    const std::vector<nlohmann::json> sent = mails(2);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1]["alarm"], "konec");
    EXPECT_EQ(sent[0], (nlohmann::json{{"alarm", "kotel"},
                                       {"text", "Teplota kotle"},
                                       {"level", "warning"},
                                       {"cleared", true},
                                       {"project", "linka"}}));
}

TEST_F(OrvaneAlarmMailerTest, APagesMailNamesTheSavedProjectOnly) {
    ASSERT_FALSE(test::signIn(*account, "zak@skola.cz", "heslo"));
    OrvaneHostEvent request;
    request.kind = OrvaneHostEvent::Kind::alarmMail;
    request.mail.alarm = "a1";
    request.mail.text = "Tlak";

    QvnDocument unsaved;
    OrvanePageEvents::Context context;
    context.document = &unsaved;
    context.account = account.get();
    // The account is signed in, so the mail goes out even without a project; the field is left out
    // instead of being empty.
    OrvanePageEvents::carryOut(request, context);
    std::vector<nlohmann::json> sent = mails(1);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_FALSE(sent[0].contains("project")) << "a document never saved names no project";
    EXPECT_EQ(sent[0]["alarm"], "a1");

    QvnDocument saved;
    // Only the last suffix is removed, so the dot inside the name survives: hala.v2.jzt becomes
    // "hala.v2".
    ASSERT_FALSE(saved.saveAs(QDir(folder.path()).filePath("hala.v2.jzt")));
    context.document = &saved;
    OrvanePageEvents::carryOut(request, context);
    // The list still contains the first mail, so the second request is found at index 1.
    sent = mails(2);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1]["project"], "hala.v2");
}

} // namespace
} // namespace tarvik
