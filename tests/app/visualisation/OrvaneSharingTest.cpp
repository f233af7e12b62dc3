/*
 * Drives the LAN and PIN share switches through scripted dialogs and then looks at what they left
 * behind: a running server, a remote control, recorded alerts and copied text. The server and the
 * control are looked up by document, and each switch is a toggle, so a second call undoes the
 * first. The control also reaches the hub of a server that is already running. The remaining tests
 * check the PIN rule and the text of the link dialog.
 */
#include "visualisation/OrvaneSharing.h"

#include "app/ControlledEditorState.h"
#include "app/connection/ConnectionTestSupport.h"
#include "connection/BoardConnections.h"
#include "service/TarvikIDClient.h"
#include "shell/QvnDocument.h"
#include "visualisation/OrvaneLanServer.h"
#include "visualisation/OrvaneRemoteControl.h"
#include "visualisation/OrvaneRemoteHub.h"

#include <gtest/gtest.h>

namespace tarvik {
namespace {

/// The share switches of a document, with dialogs that answer as the test says and remember
/// what they showed.
class OrvaneSharingTest : public ::testing::Test {
protected:
    // The server and the control are reached through static calls keyed by the document, so both
    // are ended here while the document still exists.
    ~OrvaneSharingTest() override {
        OrvaneLanServer::stop(document);
        OrvaneRemoteControl::set(document, std::nullopt);
    }

    OrvaneSharing::Dialogs dialogs() {
        // The callbacks come in a fixed order: the alert with buttons, the PIN prompt, the copy
        // action and a last prompt that answers with no value. They read the fixture's fields when
        // called, so a test can change its answers between two toggles.
        return {[this](QWidget*, const QString& message, const QString& informative,
                       const QStringList& buttons) {
                    alerts.push_back(message);
                    informatives.push_back(informative);
                    EXPECT_FALSE(buttons.isEmpty());
                    return choice;
                },
                [this](QWidget*) { return typedPin; },
                [this](const QString& text) { copied.push_back(text); },
                [](QWidget*) { return std::optional<QString>(); }};
    }
    void toggleLan() {
        OrvaneSharing::toggleLanShare(document, state, connections, nullptr, dialogs(),
                                      QStringLiteral("127.0.0.1"));
    }

    QvnDocument document;
    test::ControlledEditorState state;
    connection_test::TemporarySettings settings;
    // Built from the settings, the simulation and the document, so it has to be declared after all
    // three.
    BoardConnections connections{settings.store, state.sim(), document};
    QStringList alerts;
    QStringList informatives;
    QStringList copied;
    // The index of the button the alert answers with; 0 is the first one.
    int choice = 0;
    std::optional<QString> typedPin;
};

TEST_F(OrvaneSharingTest, TheLanSwitchStartsWithTheAddressesAndStopsSilently) {
    choice = 1; // "Kopírovat adresu"
    toggleLan();
    OrvaneLanServer* server = OrvaneLanServer::running(document);
    ASSERT_NE(server, nullptr);
    EXPECT_EQ(alerts, QStringList{QStringLiteral("Vizualizace je v místní síti")});
    // The checks below take the first address, which an empty list would not have.
    ASSERT_FALSE(server->urls().isEmpty());
    EXPECT_TRUE(informatives.front().contains(server->urls().front()));
    EXPECT_TRUE(informatives.front().endsWith(QStringLiteral(
        "Diváci jen sledují. Ovládání povolíš PINem v nabídce Sdílet. Sdílení skončí, když ho "
        "vypneš nebo zavřeš projekt.")));
    EXPECT_EQ(copied, QStringList{server->urls().front()});

    toggleLan();
    EXPECT_EQ(OrvaneLanServer::running(document), nullptr);
    EXPECT_EQ(alerts.size(), 1) << "stopping asks nothing";
}

TEST_F(OrvaneSharingTest, APinNeedsFourCharactersWithoutTheBlanksAround) {
    // Blanks are cut at both ends before counting: "\t12 " leaves two characters and is refused,
    // while "12 34" keeps its inner blank and counts five. The accented case has four characters
    // but eight UTF-8 bytes, so it shows nothing about length in bytes passing as length in
    // characters.
    const struct Case {
        const char* typed;
        std::optional<QString> pin;
    } cases[] = {
        {"    ", std::nullopt},
        {"\t12 ", std::nullopt},
        {" abcd", QStringLiteral("abcd")},
        {"12 34", QStringLiteral("12 34")},
        {"ščřž", QStringLiteral("ščřž")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(OrvaneSharing::acceptedPin(QString::fromUtf8(c.typed)), c.pin) << c.typed;
    }

    typedPin = QStringLiteral("    ");
    OrvaneSharing::togglePinControl(document, nullptr, dialogs());
    EXPECT_EQ(alerts, QStringList{QStringLiteral("PIN musí mít aspoň 4 znaky.")});
    EXPECT_FALSE(OrvaneRemoteControl::of(document));

    // An empty optional means the prompt was cancelled, unlike a typed text that is too short;
    // either way no control is set.
    typedPin = std::nullopt; // "Zrušit"
    OrvaneSharing::togglePinControl(document, nullptr, dialogs());
    EXPECT_FALSE(OrvaneRemoteControl::of(document));
}

TEST_F(OrvaneSharingTest, ARunningServerTakesTheControlAtOnce) {
    toggleLan();
    OrvaneLanServer* server = OrvaneLanServer::running(document);
    ASSERT_NE(server, nullptr);
    EXPECT_FALSE(server->hub().control());

    typedPin = QStringLiteral(" 2468 ");
    OrvaneSharing::togglePinControl(document, nullptr, dialogs());
    ASSERT_TRUE(OrvaneRemoteControl::of(document));
    ASSERT_TRUE(server->hub().control());
    EXPECT_TRUE(server->hub().control()->check("2468"));
    // The stored PIN is the trimmed one, so the text as typed with its blanks does not match.
    EXPECT_FALSE(server->hub().control()->check(" 2468 "));

    // The prompt would still answer with a valid PIN, yet the toggle switches off because a
    // control is already set.
    OrvaneSharing::togglePinControl(document, nullptr, dialogs());
    EXPECT_FALSE(OrvaneRemoteControl::of(document));
    EXPECT_FALSE(server->hub().control()) << "viewers lose control at once";
}

TEST_F(OrvaneSharingTest, TheLinkNameDialogSaysWhereTheLinkWillBeSeen) {
    EXPECT_TRUE(OrvaneSharing::linkNameText(settings.store)
                    .contains(QStringLiteral(" - a _). Odkaz bude vizualizace.tarvik.cz/název. "
                                             "Diváci jen sledují;")));
    // The setter returns something that is false on success, hence the negated assertion.
    ASSERT_FALSE(
        settings.store.set(TarvikIDClient::linkHostSetting, std::string("viz.dilna.test")));
    EXPECT_TRUE(OrvaneSharing::linkNameText(settings.store)
                    .contains(QStringLiteral("Odkaz bude viz.dilna.test/název. ")));
}

} // namespace
} // namespace tarvik
