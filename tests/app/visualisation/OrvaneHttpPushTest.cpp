/*
 * Exercises the periodic HTTP push of a visualisation's values against an endpoint inside the
 * test, from the question about the host to the write-back of the answer. PushedDocument supplies
 * the project, its simulator and hosts; the fixture supplies the endpoint, temporary settings and
 * a question callback that logs what it is asked and replies with `answer`. The time is handed to
 * pushHttp, so periods pass without waiting, while questions and requests still need the event
 * loop to turn.
 */
#include "visualisation/OrvaneHttpPush.h"

#include "app/connection/ConnectionTestSupport.h"
#include "catalog/BlockCatalog.h"
#include "shell/QvnDocument.h"
#include "simulator/Simulator.h"
#include "simulator/SimulatorBuilder.h"
#include "visualisation/OrvaneHost.h"
#include "visualisation/OrvaneSource.h"

#include "support/PushEndpoint.h"

#include <gtest/gtest.h>

namespace tarvik {
namespace {

using connection_test::eventually;
using namespace std::chrono_literals;
using Time = std::chrono::system_clock::time_point;

const Time start{std::chrono::seconds(1'700'000'000)};

/// A document whose visualisation pushes its IntVar (block 1, written back from the answer)
/// every 5 s to the test's endpoint, with a host fed by a simulator of it.
struct PushedDocument {
    explicit PushedDocument(const std::string& url) {
        QvnProject& project = document.project();
        // The first module added has number 1, which the binding in the text below and shown()
        // both rely on.
        project.addModule(*BlockCatalog::shared().blockOfType("IntVar"), "List 1", {0, 0});
        const std::string text =
            R"({"http":{"enabled":true,"period":5,"url":")" + url +
            R"(","items":[{"binding":{"module":1,"pin":0},"name":"t","mode":"inout"}]}})";
        project.setOrvaneDocument(std::vector<std::uint8_t>(text.begin(), text.end()));
        simulator = SimulatorBuilder::build(project, BlockCatalog::shared());
    }
    // Makes a new host at each call, but the hosts of one document share its simulator, so shown()
    // sees what came in through whichever of them.
    std::shared_ptr<OrvaneHost> host() {
        auto made = std::make_shared<OrvaneHost>(document.project());
        made->setSource(OrvaneSource::simulation(document.project(), simulator,
                                                 OrvaneConnection::simulation()));
        return made;
    }
    std::optional<SimValue> shown() const {
        const auto pin = simulator->outputValue(1, 0);
        return pin ? std::optional(pin->value) : std::nullopt;
    }

    QvnDocument document;
    std::shared_ptr<Simulator> simulator;
};

/// The push with the test's settings and an approval question that answers as the test says.
class OrvaneHttpPushTest : public ::testing::Test {
protected:
    OrvaneHttpPushTest() {
        // The callback reads `answer` when the question is put, so a test may still change it
        // after the fixture is built.
        push = std::make_unique<OrvaneHttpPush>(
            settings.store,
            [this](const QString& message, const QString& informative, const QStringList& buttons) {
                questions.push_back(message);
                informatives.push_back(informative);
                EXPECT_EQ(buttons,
                          (QStringList{QStringLiteral("Povolit"), QStringLiteral("Nepovolit")}));
                return answer;
            });
    }
    void approve(const std::string& names) {
        ASSERT_FALSE(settings.store.set(OrvaneHttpPush::approvedHostsSetting, names));
    }
    /// Pushes at `now` until the endpoint has seen `count` requests: a request starts only once
    /// the one before it has come back.
    bool sentAt(const std::shared_ptr<OrvaneHost>& host, QvnDocument& document, Time now,
                std::size_t count) {
        // Compares for equality, not for at least `count`: once the endpoint has seen more
        // requests than that, the wait can no longer succeed.
        return eventually([&] {
            push->pushHttp(host, document, now);
            return endpoint.received() == count;
        });
    }

    test::PushEndpoint endpoint;
    connection_test::TemporarySettings settings;
    QStringList questions;
    QStringList informatives;
    // Index into the buttons offered: 0 is "Povolit", 1 is "Nepovolit".
    int answer = 0;
    std::unique_ptr<OrvaneHttpPush> push;
    // Must stay below `endpoint`: members are initialised in the order they are declared, and this
    // one needs the endpoint's address.
    PushedDocument pushed{endpoint.url()};
};

TEST_F(OrvaneHttpPushTest, ADeclinedHostIsNeverAskedForAgainNorSentTo) {
    answer = 1; // "Nepovolit"
    const auto host = pushed.host();
    push->pushHttp(host, pushed.document, start);
    // A second push before the event loop has run must not queue a second question; the comparison
    // below expects a list of exactly one.
    push->pushHttp(host, pushed.document, start);
    EXPECT_TRUE(questions.isEmpty()) << "the question is queued, not shown at once";
    ASSERT_TRUE(eventually([&] { return !questions.isEmpty(); }));
    EXPECT_EQ(questions, QStringList{QStringLiteral("Odesílat hodnoty na 127.0.0.1?")});
    EXPECT_EQ(informatives.front(),
              QStringLiteral("Vizualizace má zapnuté odesílání dat (HTTP). Za běhu bude "
                             "pravidelně posílat vybrané proměnné na 127.0.0.1 a může z odpovědi "
                             "zapisovat zpět. Povol to jen u projektu, kterému věříš."));

    PushedDocument other(endpoint.url());
    // The rounds run from 0 s to 40 s in steps of 10 s, twice the period, so it is the refusal and
    // not the period that holds the requests back. Processing events gives a wrongly queued
    // question the chance to appear.
    for (int round = 0; round < 5; ++round) {
        push->pushHttp(host, pushed.document, start + round * 10s);
        push->pushHttp(other.host(), other.document, start + round * 10s);
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(questions.size(), 1) << "also not for another project with that host";
    EXPECT_FALSE(settings.store.value(OrvaneHttpPush::approvedHostsSetting));
    EXPECT_EQ(endpoint.received(), 0u);
}

TEST_F(OrvaneHttpPushTest, AnApprovedHostIsStoredBesideTheOthersAndServesEveryProject) {
    approve(R"(["dilna.local"])");
    const auto host = pushed.host();
    push->pushHttp(host, pushed.document, start);
    ASSERT_TRUE(eventually([&] { return !questions.isEmpty(); }));
    // The new host joins the stored JSON list behind the one already there instead of replacing
    // it.
    EXPECT_EQ(settings.store.stringValue(OrvaneHttpPush::approvedHostsSetting),
              R"(["dilna.local","127.0.0.1"])");
    ASSERT_TRUE(sentAt(host, pushed.document, start, 1));
    EXPECT_EQ(endpoint.bodies(), std::vector<std::string>{R"({"t":0})"});
    ASSERT_TRUE(eventually([&] { return pushed.shown() == SimValue(std::int16_t{22}); }))
        << "the answer's set point is written back";

    // Another project on the same host sends without a question of its own; the endpoint's count
    // goes on from the first request, hence 2.
    PushedDocument other(endpoint.url());
    ASSERT_TRUE(sentAt(other.host(), other.document, start, 2));
    EXPECT_EQ(questions.size(), 1);
}

TEST_F(OrvaneHttpPushTest, ADocumentHasOneRequestUnderWayAndNoneBeforeItsPeriodIsAlmostOver) {
    approve(R"(["127.0.0.1"])");
    // The editor's view and a window of its own: two hosts of one document.
    const auto editor = pushed.host();
    const auto window = pushed.host();
    // With the answer held back, the editor's request stays under way until release().
    endpoint.hold();
    ASSERT_TRUE(sentAt(editor, pushed.document, start, 1));
    // At 6 s the period of 5 s is over, so the unanswered request is the one thing that stops this
    // push.
    push->pushHttp(window, pushed.document, start + 6s);
    PushedDocument other(endpoint.url());
    ASSERT_TRUE(sentAt(other.host(), other.document, start, 2)) << "another document sends";
    endpoint.release();
    ASSERT_TRUE(eventually([&] { return pushed.shown() == SimValue(std::int16_t{22}); }));

    push->pushHttp(window, pushed.document, start + 4s + 400ms);
    // For a period of 5 s, 4.5 s after the first request is late enough. The time counts from the
    // request at `start`, although another host of the document sent it.
    ASSERT_TRUE(sentAt(window, pushed.document, start + 4s + 500ms, 3));
    EXPECT_EQ(endpoint.received(), 3u) << "the window's push while the first was out never went";
    EXPECT_TRUE(questions.isEmpty());
}

TEST_F(OrvaneHttpPushTest, OnlyASuccessfulAnswerWithABodyIsWrittenBack) {
    approve(R"(["127.0.0.1"])");
    const struct {
        int status;
        const char* body;
        bool written;
    } cases[] = {
        {200, R"({"t":21.5})", true},
        {201, R"({"t":21.5})", true},
        {204, "", false},
        {200, "", false},
        {302, R"({"t":21.5})", false},
        {404, R"({"t":21.5})", false},
        {500, R"({"t":21.5})", false},
    };
    const auto host = pushed.host();
    Time now = start;
    // Runs on over the cases, two requests for each, because the endpoint's tally is not reset
    // between them.
    std::size_t count = 0;
    for (const auto& c : cases) {
        // Back to 0 before each case, or the 22 left by an earlier answer would pass for a fresh
        // write.
        ASSERT_EQ(host->source()->write({1, 0}, 0), std::nullopt);
        endpoint.answerWith(c.status, c.body);
        ASSERT_TRUE(sentAt(host, pushed.document, now, ++count)) << c.status;
        now += 5s;
        // The next request starts only after this answer was handled.
        endpoint.answerWith(200, "");
        ASSERT_TRUE(sentAt(host, pushed.document, now, ++count)) << c.status;
        now += 5s;
        // An accepted 21.5 shows as 22 in the 16-bit integer; a rejected answer leaves the 0
        // written at the start of the round.
        EXPECT_EQ(pushed.shown(), SimValue(static_cast<std::int16_t>(c.written ? 22 : 0)))
            << c.status << " " << c.body;
    }
}

} // namespace
} // namespace tarvik
