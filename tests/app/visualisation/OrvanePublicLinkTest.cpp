/*
 * Runs a document's public link against the fake relay of the account fixture and checks what it
 * publishes, which viewer writes reach the simulated program, and how the link ends. A test starts
 * the link, advances it with tick(), mostly through cycle(), and reads the outcome from the
 * requests the service recorded, from the simulator or from the collected end messages. The link
 * works on the fixture's document, editor state and connections, so it has to be stopped before
 * they are destroyed.
 */
#include "app/account/AccountFakes.h"

#include "visualisation/OrvanePublicLink.h"

#include "app/ControlledEditorState.h"
#include "app/connection/ConnectionTestSupport.h"
#include "catalog/BlockCatalog.h"
#include "connection/BoardConnections.h"
#include "shell/QvnDocument.h"
#include "simulation/SimulationController.h"
#include "simulator/Simulator.h"
#include "visualisation/OrvaneHost.h"
#include "visualisation/OrvaneRemoteControl.h"
#include "visualisation/OrvaneRemoteHub.h"
#include "visualisation/OrvaneSharing.h"

#include <QPointer>

#include <gtest/gtest.h>

namespace tarvik {
namespace {

using connection_test::eventually;

/// A signed-in account on the test relay and a document whose page shows an integer variable
/// (block 1) that the window simulates.
class OrvanePublicLinkTest : public test::AccountFixture, public ::testing::Test {
protected:
    // The block is added before the simulation starts, so the simulator knows module 1 by the time
    // shownValue() reads it. The page binds its element to module 1, pin 0, which makes "1.0" the
    // one key that viewers are offered.
    OrvanePublicLinkTest() {
        EXPECT_FALSE(test::signIn(*account, "zak@skola.cz", "heslo"));
        document.project().addModule(*BlockCatalog::shared().blockOfType("IntVar"), "List 1",
                                     {0, 0});
        store(R"({"pages":[{"id":"p","elements":[{"id":"e","binding":{"module":1,"pin":0}}]}]})");
        state.sim().start(document.project());
    }
    // This body runs before any member is destroyed, so the link is stopped while the document,
    // state and connections it was given still exist.
    ~OrvanePublicLinkTest() override {
        OrvanePublicLink::stop(document);
        OrvaneRemoteControl::set(document, std::nullopt);
        connections.stopAll();
    }

    void store(const std::string& text) {
        // The copy has to be taken before the new page is set, otherwise the undo step would hold
        // the changed project instead of the earlier one.
        XmlNodePtr before = document.project().root()->copy();
        document.project().setOrvaneDocument(std::vector<std::uint8_t>(text.begin(), text.end()));
        document.registerUndo(std::move(before), QStringLiteral("Změna"));
    }
    // Turns the asynchronous start into a blocking call. The first callback writes to a local
    // variable, so the method waits for it before returning; the second lives as long as the link
    // and therefore captures only the fixture.
    OrvanePublicLink& start(const QString& name = QStringLiteral("dilna-3a")) {
        bool done = false;
        OrvanePublicLink::start(
            name, document, state, connections, *account,
            [&](OrvanePublicLink*, std::exception_ptr error) {
                EXPECT_FALSE(error);
                done = true;
            },
            [this](const QString& message) { endings.push_back(message); });
        EXPECT_TRUE(eventually([&] { return done; }));
        OrvanePublicLink* link = OrvanePublicLink::running(document);
        EXPECT_NE(link, nullptr);
        return *link;
    }
    /// The publications so far, as their bodies.
    std::vector<nlohmann::json> publications() const {
        std::vector<nlohmann::json> found;
        // The service records every kind of request, session claims included, so only posts to a
        // publish address are kept. The tests read the result oldest first: index 0 is the first
        // publication and back() the newest.
        for (const auto& seen : service.requests()) {
            if (seen.method == "POST" && seen.target.ends_with("/publish")) {
                found.push_back(seen.json());
            }
        }
        return found;
    }
    /// Runs one successful cycle of the link and waits until its answer has been taken: the
    /// viewer count the relay reports is new each time.
    void cycle(OrvanePublicLink& link) {
        // With m_marker at 0 the relay is set to report 1, and the wait ends when the link shows
        // 1, which an older answer could not have given. The wait may tick several times, so one
        // cycle can send more than one publication; tests must not expect an exact number.
        service.setOrvaneViewers(link.name(), ++m_marker);
        ASSERT_TRUE(eventually([&] {
            link.tick();
            return link.viewers() == m_marker;
        }));
    }
    // Dereferences the output of module 1 without a check, so it may only be called while the
    // simulation started in the constructor runs with that block.
    std::int64_t shownValue() {
        return state.sim().simulator()->outputValue(1, 0)->value.intValue();
    }

    QvnDocument document;
    test::ControlledEditorState state;
    connection_test::TemporarySettings settings;
    // Built from the settings, state and document, so it must be declared after them; it is then
    // also destroyed before them.
    BoardConnections connections{settings.store, state.sim(), document};
    // Messages the link gave when it ended; an empty list after a failed session means that the
    // link recovered.
    std::vector<QString> endings;
    std::int64_t m_marker = 0;
};

TEST_F(OrvanePublicLinkTest, TheLoadGoesOutOnlyWhenTheDocumentChanged) {
    OrvanePublicLink& link = start();
    EXPECT_EQ(link.name(), "dilna-3a");
    EXPECT_EQ(link.url(), "https://tarvik.cz/v/dilna-3a");
    cycle(link);
    cycle(link);
    std::vector<nlohmann::json> sent = publications();
    ASSERT_GE(sent.size(), 2u);
    EXPECT_TRUE(sent[0].contains("load"));
    for (std::size_t i = 1; i < sent.size(); ++i) {
        EXPECT_FALSE(sent[i].contains("load")) << "publication " << i << ": nothing changed";
        EXPECT_FALSE(sent[i].contains("control")) << "no PIN: no check goes out";
    }

    // Remembers where the new publications begin, so that the first load is not counted again
    // below.
    const std::size_t before = sent.size();
    store(R"({"pages":[]})");
    cycle(link);
    // The second cycle gives the link a chance to repeat itself: a sum of 0 would mean a lost
    // change, 2 a load sent again.
    cycle(link);
    sent = publications();
    int loads = 0;
    for (std::size_t i = before; i < sent.size(); ++i) {
        loads += sent[i].contains("load") ? 1 : 0;
    }
    EXPECT_EQ(loads, 1) << "the changed document goes out once";
}

TEST_F(OrvanePublicLinkTest, OnlyOfferedWritesOfViewersWithAPinReachTheProgram) {
    OrvanePublicLink& link = start();
    cycle(link);
    // Without a PIN viewers only watch: their write is dropped.
    service.queueOrvaneWrite("dilna-3a", {{"t", "write"}, {"key", "1.0"}, {"value", 5}});
    cycle(link);
    EXPECT_EQ(shownValue(), 0);

    OrvaneRemoteControl::set(document, OrvaneRemoteHub::Control::forPin("2468"));
    // Writes count only once a publication carrying the check has gone out.
    cycle(link);
    cycle(link);
    // Module 9 is not on the page and saveFile is not a write, so both are refused. The acceptable
    // write is queued last, so the value 7 also shows that the refused ones do not hold up what
    // follows them.
    for (const nlohmann::json& write :
         {nlohmann::json{{"t", "write"}, {"key", "9.0"}, {"value", 6}},
          nlohmann::json{{"t", "saveFile"}, {"name", "x"}, {"text", "y"}},
          nlohmann::json{{"t", "write"}, {"key", "1.0"}, {"value", 7}}}) {
        service.queueOrvaneWrite("dilna-3a", write);
    }
    cycle(link);
    EXPECT_EQ(shownValue(), 7) << "the offered key only, the other kinds never";
    cycle(link);
    EXPECT_TRUE(publications().back().contains("control"));
    EXPECT_EQ(publications().back()["control"].value("hash", std::string()),
              OrvaneRemoteControl::of(document)->hash);
}

TEST_F(OrvanePublicLinkTest, AnEndedSessionIsClaimedOnceThenTheLinkEnds) {
    OrvanePublicLink& link = start();
    cycle(link);
    service.endOrvaneSession("dilna-3a");
    const std::size_t before = publications().size();
    link.tick();
    // The first claim came from start(), so a count of 2 means exactly one new claim.
    ASSERT_TRUE(eventually([&] { return count("/v1/orvane/sessions") == 2; })) << "claimed again";
    // The claimed session gets the whole load again.
    ASSERT_TRUE(eventually([&] {
        link.tick();
        // Asks for at least two publications since the session ended: with before at 2, the size
        // must reach 4. The tick that ran into the ended session is thus not enough by itself.
        return publications().size() > before + 1 && publications().back().contains("load");
    }));
    EXPECT_EQ(OrvanePublicLink::running(document), &link) << "the first end re-claims";
    EXPECT_TRUE(endings.empty());

    service.endOrvaneSession("dilna-3a");
    // The link ends itself on the second end and is deleted: only a live one is ticked.
    const QPointer<OrvanePublicLink> alive(&link);
    // The QPointer turns null when the link is destroyed, while the reference would dangle. From
    // here on the test therefore asks running(document) and no longer touches link.
    ASSERT_TRUE(eventually([&] {
        if (alive) {
            alive->tick();
        }
        return !endings.empty();
    }));
    EXPECT_EQ(endings, std::vector<QString>{QString::fromUtf8("Relace skončila.")});
    EXPECT_EQ(OrvanePublicLink::running(document), nullptr);
}

TEST_F(OrvanePublicLinkTest, ANewStartStopsTheRunningLinkFirst) {
    start(QStringLiteral("prvni"));
    // Proves that the first session existed, so its absence later really means that it was
    // released.
    ASSERT_TRUE(service.hasOrvaneSession("prvni"));
    start(QStringLiteral("druhy"));
    EXPECT_EQ(OrvanePublicLink::running(document)->name(), "druhy");
    // The new link is already running at this point, but the release of the old session reaches
    // the relay in its own time and has to be waited for.
    EXPECT_TRUE(eventually([&] { return !service.hasOrvaneSession("prvni"); }))
        << "the first session is given back";
}

TEST_F(OrvanePublicLinkTest, TheShareSwitchPublishesUnderTheTypedNameAndStops) {
    QStringList alerts;
    QStringList copied;
    // Canned answers in place of real windows: alerts are recorded and answered with 0, copied
    // text is collected, and the last function supplies the typed name.
    OrvaneSharing::Dialogs dialogs{
        [&](QWidget*, const QString& message, const QString& informative, const QStringList&) {
            alerts.append(message + QStringLiteral(" | ") + informative);
            return 0;
        },
        [](QWidget*) { return std::optional<QString>(); },
        [&](const QString& text) { copied.append(text); },
        [](QWidget*) { return std::optional<QString>(QStringLiteral("dilna-3a")); }};
    OrvaneSharing::togglePublicLink(document, state, connections, *account, nullptr, dialogs);
    // Publishing needs an answer from the relay, so the alert comes later. The two toggles below
    // are checked at once, because stopping and the refusal without an account take effect within
    // the call.
    ASSERT_TRUE(eventually([&] { return !alerts.isEmpty(); }));
    EXPECT_TRUE(alerts.front().startsWith(QString::fromUtf8(
        "Vizualizace je veřejně na odkazu | https://tarvik.cz/v/dilna-3a\n\nOdkaz funguje")));
    EXPECT_EQ(copied, QStringList{QStringLiteral("https://tarvik.cz/v/dilna-3a")});

    OrvaneSharing::togglePublicLink(document, state, connections, *account, nullptr, dialogs);
    EXPECT_EQ(OrvanePublicLink::running(document), nullptr);
    EXPECT_EQ(alerts.size(), 1) << "stopping asks nothing";

    signOut();
    OrvaneSharing::togglePublicLink(document, state, connections, *account, nullptr, dialogs);
    EXPECT_EQ(alerts.back(), QString::fromUtf8("Veřejný odkaz potřebuje Tarvik ID | Přihlas se k "
                                               "Tarvik ID (účet je zdarma) a zkus to znovu."));
    EXPECT_EQ(OrvanePublicLink::running(document), nullptr);
}

} // namespace
} // namespace tarvik
