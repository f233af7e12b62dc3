// The test service's records and the scripted board come before any Qt header: the records
// name a member `signals`, which the window toolkit takes for its own keyword.
#include "support/ScriptedWifiBoard.h"
#include "visualisation/OrvaneBoardSetup.h"

#include "app/account/AccountFakes.h"

#include "visualisation/OrvaneBoardSheet.h"

#include "app/TextContrast.h"
#include "app/connection/ConnectionTestSupport.h"
#include "catalog/BlockCatalog.h"
#include "comm/CommProfile.h"
#include "connection/WatchController.h"
#include "shell/QvnDocument.h"
#include "visualisation/OrvaneRemoteControl.h"
#include "visualisation/OrvaneRemoteHub.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QUndoStack>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace tarvik {
namespace {

using connection_test::eventually;
using test::Bytes;
using test::joined;
using test::scanEntry;
using Kind = OrvaneBoardSheet::Phase::Kind;

// The expected texts are Czech UTF-8 literals, so they are decoded explicitly before they are
// compared with the sheet's QStrings.
QString q(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// A status answer: Wi‑Fi state, server state, signal, published flag and the board's message.
Bytes status(BoardCloudStatus::Wifi wifi, BoardCloudStatus::Server server, int rssi, bool published,
             const std::string& message = {}) {
    // The signal is squeezed into one byte: -58 goes out as 198 and has to be read back as a
    // signed value, which the step text with "-58 dBm" confirms. The message has no length of its
    // own and simply fills the rest of the answer after the four fixed bytes.
    return joined({Bytes{static_cast<std::uint8_t>(wifi), static_cast<std::uint8_t>(server),
                         static_cast<std::uint8_t>(rssi), static_cast<std::uint8_t>(published)},
                   test::bytesOf(message)});
}

// Has the same four bytes as status() makes, but 255 in the place of the Wi‑Fi state. The sheet
// takes this answer as a reason to go on waiting, not as a failure.
const Bytes noStatus{255, 0, 0, 0};

/// A signed-in account on the test service, a scripted Wi‑Fi board on loopback that the
/// project's UDP unit reaches, and an ESP32 project whose page shows an integer variable. The
/// pauses between the board's status polls wait until the test lets them end.
class OrvaneBoardSheetTest : public test::AccountFixture, public ::testing::Test {
protected:
    // The visualisation binds module 1, pin 0, and the IntVar is the first block added to the
    // fresh project. The setup test later finds exactly this pair as the signal key "1.0".
    OrvaneBoardSheetTest() {
        EXPECT_FALSE(test::signIn(*account, "zak@skola.cz", "heslo"));
        document.project().root()->setAttribute("ESP32-DevKit", "PROFILE");
        CommProfile::virtualBoard(board.port(), test::ScriptedWifiBoard::password)
            .write(document.project());
        addBlock("IntVar");
        store(R"({"pages":[{"id":"p","elements":[{"id":"e","binding":{"module":1,"pin":0}}]}]})");
        // The leading 3 is the number of entries. They are deliberately out of order, so sorting
        // by strength gives networks()[0] = skola (-45, secured), [1] = dilna (-60, open) and [2]
        // = host (-80, open). The tests below address the networks by these indexes.
        board.scanAnswer(joined({{3},
                                 scanEntry(-80, false, "host"),
                                 scanEntry(-45, true, "skola"),
                                 scanEntry(-60, false, "dilna")}));
    }
    // The sheet was built on the document, the watch and the settings, so it has to go before
    // those members are destroyed. The remote control that a test may have set for the document is
    // taken back while the document still exists.
    ~OrvaneBoardSheetTest() override {
        delete sheet;
        OrvaneRemoteControl::set(document, std::nullopt);
    }

    // The type has to be in the catalog, because the lookup result is dereferenced unchecked. The
    // returned id is what a binding in the visualisation names as its module.
    std::int64_t addBlock(const char* type) {
        return document.project()
            .addModule(*BlockCatalog::shared().blockOfType(type), "List 1", {0, 0})
            .id();
    }
    // Replaces the whole visualisation, including a "board" entry left by an earlier setup. No
    // undo step is registered here, so the top of the undo stack stays what the sheet put there.
    void store(const std::string& text) {
        document.project().setOrvaneDocument(std::vector<std::uint8_t>(text.begin(), text.end()));
    }
    // Needs a stored visualisation: the result is dereferenced directly, and text that is not JSON
    // makes the parser throw.
    nlohmann::json visualisation() {
        const auto data = document.project().orvaneDocument();
        return nlohmann::json::parse(data->begin(), data->end());
    }

    // Replaces the sheet of an earlier call, so a test can reopen it over the same project. The
    // injected pause starts no timer: it checks the requested delay and queues the continuation
    // for poll(). The queue is not emptied here, so a pause left over from the previous sheet
    // would make the next settle() return too early.
    OrvaneBoardSheet& open() {
        delete sheet;
        sheet = new OrvaneBoardSheet(document, watch,
                                     {.account = account.get(),
                                      .settings = &settings.store,
                                      .pause =
                                          [this](std::chrono::milliseconds delay, QObject* context,
                                                 std::function<void()> done) {
                                              EXPECT_EQ(delay, OrvaneBoardSheet::pollPause);
                                              pauses.push_back({context, std::move(done)});
                                          }},
                                     nullptr);
        sheet->show();
        return *sheet;
    }
    // The phase has to be scanning as soon as startScan() returns; the answer arrives while
    // eventually() waits. A failing ASSERT leaves this helper but not the calling test, which is
    // why callers check the phase again themselves.
    void scan() {
        sheet->startScan();
        EXPECT_EQ(sheet->phase().kind, Kind::scanning);
        ASSERT_TRUE(eventually([&] { return sheet->phase().kind != Kind::scanning; }));
    }
    // Scans, picks the open network "dilna" and names the link.
    void pickOpenNetwork(const char* name = "skleník-3a") {
        scan();
        ASSERT_EQ(sheet->phase().kind, Kind::pick);
        // Index 1 is dilna after sorting, the strongest of the two networks without a password, so
        // the upload needs nothing but a link name.
        sheet->setChosen(sheet->networks()[1]);
        sheet->setSession(q(name));
    }
    // Uploads and waits until the flow pauses before a poll or has ended.
    void upload() {
        sheet->upload();
        settle();
    }
    void settle() {
        // A queued pause means the flow waits for the test, while failed and done mean it is over.
        // The phase alone would not do, since it stays working throughout the polling.
        ASSERT_TRUE(eventually([&] {
            return !pauses.empty() || sheet->phase().kind == Kind::failed ||
                   sheet->phase().kind == Kind::done;
        }));
    }
    // Ends the pending pause: the board is asked once more.
    void poll() {
        ASSERT_FALSE(pauses.empty());
        // The pause is taken out of the queue before its continuation runs. Otherwise settle()
        // would see the old entry and return before the board had answered.
        auto [context, done] = std::move(pauses.front());
        pauses.erase(pauses.begin());
        // The context is a QPointer and turns null when its object is destroyed. Running the
        // continuation then would act for an object that no longer exists.
        ASSERT_TRUE(context);
        done();
        settle();
    }
    // Fetching the list of boards uses the same path, so the method has to be compared too;
    // otherwise opening a sheet would count as a registration.
    std::size_t registrations() const {
        return static_cast<std::size_t>(
            std::ranges::count_if(service.requests(), [](const auto& seen) {
                return seen.method == "POST" && seen.target == "/v1/orvane/devices";
            }));
    }
    // Tests the visibility of the parent and not of the field, so a password field that is itself
    // hidden for an open network is still found and its hidden flag can be checked. A field whose
    // surroundings are hidden gives null.
    QLineEdit* field(const char* name) const {
        for (QLineEdit* found : sheet->findChildren<QLineEdit*>(QString::fromUtf8(name))) {
            if (found->parentWidget()->isVisibleTo(sheet)) {
                return found;
            }
        }
        return nullptr;
    }
    // Finds a button by its exact caption and skips those on parts of the sheet that are hidden at
    // the moment. Where several match, the first one found is returned, which matters for the rows
    // of the board list.
    QPushButton* button(const char* text) const {
        for (QPushButton* found : sheet->findChildren<QPushButton*>()) {
            if (found->text() == q(text) && found->isVisibleTo(sheet)) {
                return found;
            }
        }
        return nullptr;
    }
    // The label's whole text has to match, so a caption that merely contains the expected words
    // does not count.
    bool shows(const QString& text) const {
        for (QLabel* label : sheet->findChildren<QLabel*>()) {
            if (label->isVisibleTo(sheet) && label->text() == text) {
                return true;
            }
        }
        return false;
    }

    test::ScriptedWifiBoard board;
    connection_test::TemporarySettings settings;
    // Built from settings.store, so settings has to be declared before it; document and watch in
    // turn outlive the sheet that the destructor deletes.
    WatchController watch{settings.store};
    QvnDocument document;
    // Turns null by itself when the sheet is deleted, so a test may delete it and the destructor's
    // own delete then does nothing.
    QPointer<OrvaneBoardSheet> sheet;
    // Continuations of the polling pauses, oldest first, paired with the object on whose behalf
    // they run. An empty queue after a poll means that the flow asks no further.
    std::vector<std::pair<QPointer<QObject>, std::function<void()>>> pauses;
};

const char* const noAnswer = "Deska neodpověděla. Nahraj do ní nejnovější firmware Tarviku "
                             "(Nahrát do PLC) a zkontroluj USB port.";
const char* const noNetworks =
    "Deska nemá Wi‑Fi, nebo žádnou síť nevidí (UNO R4 Minima Wi‑Fi nemá).";

// Runs through profiles with and without Wi‑Fi, including aliases, an unknown profile and an empty
// one. The signed-out case stands last because signOut() affects the account for whatever follows;
// the end of the test then signs in again with the sheet still open.
TEST_F(OrvaneBoardSheetTest, TheBeginningWarnsOfWhatIsMissingBeforeAScan) {
    const QString profileWarning = q("Profil projektu není deska s Wi‑Fi. Přepni profil na "
                                     "ESP32, ESP8266 nebo UNO R4 (WiFi).");
    const QString signInWarning = q("Potřebuješ Tarvik ID (účet je zdarma).");
    const struct {
        const char* profile;
        bool signedIn;
        bool wifi;
    } cases[] = {
        {"ESP32-DevKit", true, true},   {"Tarvik ESP32", true, true}, // an alias of ESP32-DevKit
        {"Tarvik Omega", true, true},                                 // an alias of Tarvik ESP8266
        {"Arduino UNO R4", true, true},                               // an alias of Tarvik R4
        {"Braxo-P", true, false},       {"", true, false},
        {"ESP32-DevKit", false, true},
    };
    for (const auto& c : cases) {
        if (!c.signedIn) {
            signOut();
        }
        // Counted before the sheet opens, so that the comparison below sees the requests of this
        // sheet alone.
        const std::size_t fetched = count("/v1/orvane/devices");
        document.project().root()->setAttribute(c.profile, "PROFILE");
        open();
        if (c.signedIn) {
            // Waiting for the fetch also keeps the cases apart: a request arriving late would
            // otherwise be counted for the next case.
            ASSERT_TRUE(eventually([&] { return count("/v1/orvane/devices") > fetched; }));
        } else {
            // Lets pending events run once, so a fetch that was merely queued would have its
            // chance to show up in the count.
            QTest::qWait(0);
            EXPECT_EQ(count("/v1/orvane/devices"), fetched) << "signed out, no boards are fetched";
        }
        EXPECT_EQ(sheet->phase().kind, Kind::intro);
        EXPECT_EQ(sheet->isWifiBoard(), c.wifi) << c.profile;
        EXPECT_EQ(shows(profileWarning), !c.wifi) << c.profile;
        EXPECT_EQ(shows(signInWarning), !c.signedIn) << c.profile;
        ASSERT_NE(button("Najít Wi‑Fi sítě"), nullptr);
        EXPECT_EQ(button("Najít Wi‑Fi sítě")->isEnabled(), c.wifi && c.signedIn) << c.profile;
        EXPECT_TRUE(shows(q("Deska s Wi‑Fi (ESP32, ESP8266, UNO R4 WiFi) bude sama posílat "
                            "hodnoty na vizualizace.tarvik.cz a vizualizace poběží na odkazu i "
                            "bez zapnutého počítače. Po výpadku proudu se deska připojí znovu "
                            "sama.")));
    }

    // Signing in while the sheet is open offers the scan.
    EXPECT_FALSE(test::signIn(*account, "zak@skola.cz", "heslo"));
    EXPECT_FALSE(shows(signInWarning));
    EXPECT_TRUE(button("Najít Wi‑Fi sítě")->isEnabled());
}

// The account symbol of the sign-in warning takes the text colour in the dark appearance, in a
// sheet opened before the switch and in one opened after it.
TEST_F(OrvaneBoardSheetTest, TheAccountSymbolReadsInTheDarkAppearance) {
    signOut();
    const QString symbol = QStringLiteral("person.crop.circle.badge.exclamationmark");
    open();
    QApplication::processEvents();
    const test::DarkAppearance dark;
    // The first pass looks at the sheet built in the light appearance. The open() at the end of
    // that pass replaces it with one built in the dark, which the second pass looks at.
    for (const char* which : {"opened before", "opened after"}) {
        QApplication::processEvents();
        auto* label = sheet->findChild<QLabel*>(symbol);
        ASSERT_NE(label, nullptr) << which;
        EXPECT_GE(test::plainContrast(*label), 4.5) << which;
        open();
    }
}

TEST_F(OrvaneBoardSheetTest, TheLinkHostIsASetting) {
    settings.store.set(std::string(TarvikIDClient::linkHostSetting), std::string("viz.skola.cz"));
    open();
    EXPECT_EQ(sheet->linkHost(), q("viz.skola.cz"));
    // The name is typed with a capital, and the caption shows it as the link will be: "Dilna"
    // becomes "dilna".
    pickOpenNetwork("Dilna");
    EXPECT_TRUE(shows(q("Odkaz bude viz.skola.cz/dilna")));
}

TEST_F(OrvaneBoardSheetTest, AScanShowsTheNetworksStrongestFirstAndChoosesTheFirst) {
    // The project's unit is a UDP one: a remembered serial port plays no part.
    settings.store.set(WatchController::serialPortKey, std::string("/dev/tarvik-neni"));
    watch.start(document.project());
    ASSERT_TRUE(watch.isWatching());
    open();
    // Typed before the scan, to show further down that new networks do not overwrite a link name
    // already entered.
    sheet->setSession(q("kept"));
    scan();
    EXPECT_FALSE(watch.isWatching()) << "the live watch lets the board go first";
    ASSERT_EQ(sheet->phase().kind, Kind::pick);
    EXPECT_EQ(sheet->networks(),
              (std::vector<WifiNetwork>{
                  {"skola", -45, true}, {"dilna", -60, false}, {"host", -80, false}}));
    EXPECT_EQ(sheet->chosen(), sheet->networks().front());
    EXPECT_EQ(sheet->session(), q("kept"));
    EXPECT_EQ(board.count(BoardSetup::scanCommand), 1u);

    auto* list = sheet->findChild<QListWidget*>();
    ASSERT_NE(list, nullptr);
    // The first checks show that the choice made by the scan reaches the list widget; the
    // selection changes after them go the other way, from the widget to chosen(), where no
    // selection means no network.
    ASSERT_EQ(list->selectedItems().size(), 1);
    EXPECT_EQ(list->selectedItems().front()->data(Qt::UserRole).toString(), q("skola"));
    list->item(2)->setSelected(true);
    EXPECT_EQ(sheet->chosen(), (WifiNetwork{"host", -80, false}));
    list->clearSelection();
    EXPECT_EQ(sheet->chosen(), std::nullopt);

    // The two values stand on either side of the limit: -74 still gets the plain symbol, -75
    // already the warning one.
    for (const auto& [rssi, symbol] :
         {std::pair{-74, "wifi"}, std::pair{-75, "wifi.exclamationmark"}}) {
        EXPECT_EQ(OrvaneBoardSheet::signalSymbol(rssi), q(symbol)) << rssi;
    }
}

TEST_F(OrvaneBoardSheetTest, ScanFailuresNameTheirCauseAndRetryGoesBackToTheLastList) {
    open();
    // An answer that counts zero networks is a failure with a message of its own, not an empty
    // list to pick from.
    board.scanAnswer({0});
    scan();
    EXPECT_EQ(sheet->phase(), OrvaneBoardSheet::Phase::failed(q(noNetworks)));
    sheet->retry();
    EXPECT_EQ(sheet->phase().kind, Kind::intro) << "no networks yet: back to the beginning";

    // A reply that is no answer, as a board without the firmware gives.
    board.replyWith(QbNet::Frame::shortFrame(test::ScriptedWifiBoard::pcAddress,
                                             test::ScriptedWifiBoard::boardAddress, 0x20));
    scan();
    // The same scan ends with a different cause here: the board did reply, but not with an answer
    // to the question, and the user is told to update the firmware instead of looking for a
    // network.
    EXPECT_EQ(sheet->phase(), OrvaneBoardSheet::Phase::failed(q(noAnswer)));
}

TEST_F(OrvaneBoardSheetTest, AFailedRescanKeepsTheListAndTheChoice) {
    open();
    pickOpenNetwork();
    // The secured network is chosen, so that network, list and password are all at stake when the
    // scan is repeated.
    sheet->setChosen(sheet->networks()[0]);
    sheet->setPassword(q("tajne"));
    board.scanAnswer({0});
    // Goes through the visible buttons, so the test also shows that the list offers a new scan and
    // the failure offers a retry. As a list is already there, the retry leads back to it and not
    // to the beginning.
    button("Hledat znovu")->click();
    ASSERT_TRUE(eventually([&] { return sheet->phase().kind == Kind::failed; }));
    button("Zkusit znovu")->click();
    EXPECT_EQ(sheet->phase().kind, Kind::pick);
    EXPECT_EQ(sheet->networks().size(), 3u);
    EXPECT_EQ(sheet->chosen(), (WifiNetwork{"skola", -45, true}));
    EXPECT_EQ(sheet->password(), q("tajne"));
}

TEST_F(OrvaneBoardSheetTest, AMissingSerialPortEndsTheScanWithTheSystemsReason) {
    // With this kind the project's unit is a serial one and its port name comes from the settings.
    // The path names no existing device, so opening it fails before anything could be sent.
    CommProfile serial(document.project(), "Projekt");
    serial.kind = CommProfile::Kind::Rs485Master;
    serial.write(document.project());
    settings.store.set(WatchController::serialPortKey, std::string("/dev/tarvik-neni"));
    open();
    scan();
    ASSERT_EQ(sheet->phase().kind, Kind::failed);
    EXPECT_TRUE(sheet->phase().text.startsWith(q("Port se nepodařilo otevřít: ")))
        << sheet->phase().text.toStdString();
    // The reason after the prefix comes from the system and differs between platforms, so the test
    // requires that there is one but not what it says.
    EXPECT_GT(sheet->phase().text.size(), q("Port se nepodařilo otevřít: ").size());
    EXPECT_TRUE(board.received().empty()) << "the UDP unit of the project is not the one used";
}

TEST_F(OrvaneBoardSheetTest, TheUploadButtonNeedsANetworkItsPasswordAndALinkName) {
    open();
    scan();
    const WifiNetwork secured = sheet->networks()[0];
    // From here on the name open hides the fixture's method of the same name, so the call that
    // reopens the sheet further down has to be written this->open().
    const WifiNetwork open = sheet->networks()[1];
    // A row sets network, password and name together, so nothing carries over from the row before.
    // The length limit lies between "ab" and "abc", and it is the typed length that counts: three
    // spaces are enough to enable the button. A null caption is not checked.
    const struct {
        const char* what;
        std::optional<WifiNetwork> chosen;
        const char* password;
        const char* session;
        bool enabled;
        const char* caption;
    } cases[] = {
        {"no network", std::nullopt, "", "dilna", false, "Odkaz bude vizualizace.tarvik.cz/dilna"},
        {"secured without a password", secured, "", "dilna", false, nullptr},
        {"secured with a password", secured, "x", "dilna", true, nullptr},
        {"open without a password", open, "", "dilna", true, nullptr},
        {"a name of two letters", open, "", "ab", false, nullptr},
        {"three letters", open, "", "abc", true, nullptr},
        {"three spaces count as typed", open, "", "   ", true, nullptr},
        {"no name yet", open, "", "", false, "Odkaz bude vizualizace.tarvik.cz/název"},
        {"capitals", open, "", "Dílna-3A", true, "Odkaz bude vizualizace.tarvik.cz/dílna-3a"},
    };
    for (const auto& c : cases) {
        sheet->setChosen(c.chosen);
        sheet->setPassword(q(c.password));
        sheet->setSession(q(c.session));
        EXPECT_EQ(button("Nahrát na desku")->isEnabled(), c.enabled) << c.what;
        ASSERT_NE(field("password"), nullptr);
        // isHidden() is the field's own flag, so it can be read although field() found it by its
        // parent. With no network chosen the field is hidden just as for an open one.
        EXPECT_EQ(!field("password")->isHidden(), c.chosen && c.chosen->secure) << c.what;
        if (c.caption != nullptr) {
            EXPECT_TRUE(shows(q(c.caption))) << c.what;
        }
    }

    // A link name the project keeps replaces the field, and the typed name counts no more.
    store(R"({"pages":[],"board":{"session":"sklenik","device":"x"}})");
    this->open();
    scan();
    sheet->setChosen(open);
    // The typed name is emptied on purpose: the button can be enabled now only because of the name
    // stored in the project.
    sheet->setSession(QString());
    EXPECT_TRUE(button("Nahrát na desku")->isEnabled());
    EXPECT_EQ(field("session"), nullptr);
    EXPECT_TRUE(shows(q("Odkaz: vizualizace.tarvik.cz/sklenik")));
}

// Follows one setup from the registration through the transfer and the project entry to the
// published link. The order of the steps is fixed, and the polls are released one at a time so
// that the text shown between them can be checked.
TEST_F(OrvaneBoardSheetTest, ASuccessfulSetupRegistersTransfersRecordsAndWaitsForTheBoard) {
    OrvaneRemoteControl::set(document, OrvaneRemoteHub::Control::forPin("2468"));
    open();
    // Blanks, a tab and capitals surround the name, so the registration below proves that it is
    // trimmed and lowered before it is sent.
    pickOpenNetwork("  Skleník-3A\t");
    // Switches from the open network to the secured one, so that a password is part of the
    // transfer.
    sheet->setChosen(sheet->networks()[0]);
    sheet->setPassword(q("tajné heslo"));
    board.statusAnswer(
        status(BoardCloudStatus::Wifi::joining, BoardCloudStatus::Server::none, 0, false));
    upload();
    ASSERT_EQ(sheet->phase().kind, Kind::working) << sheet->phase().text.toStdString();
    EXPECT_EQ(sheet->step(), q("Deska se připojuje k Wi‑Fi skola…"));

    // What went to the service and to the board.
    const auto registered = service.requests();
    const auto registration = std::ranges::find_if(registered, [](const auto& seen) {
        return seen.method == "POST" && seen.target == "/v1/orvane/devices";
    });
    ASSERT_NE(registration, registered.end());
    const nlohmann::json body = registration->json();
    EXPECT_EQ(body["session"], "skleník-3a") << "trimmed and in lower case";
    EXPECT_EQ(body["signals"].size(), 1u);
    EXPECT_EQ(body["signals"][0]["key"], "1.0");
    EXPECT_TRUE(body["control"].contains("salt") && body["control"].contains("hash"));
    // The load message travels as JSON text within the JSON body, so it takes a second parse to
    // look inside.
    EXPECT_EQ(nlohmann::json::parse(body["load"].get<std::string>())["t"], "load");
    const std::vector<Bytes> steps = board.steps();
    // Checked with ASSERT because the following lines index into the list. Steps 1 to 5 begin with
    // their own number, followed by the bytes of the network, the password, the server address,
    // the link name and the board's id.
    ASSERT_GE(steps.size(), 8u);
    EXPECT_EQ(steps[1], joined({{1}, test::bytesOf("skola")}));
    EXPECT_EQ(steps[2], joined({{2}, test::bytesOf("tajné heslo")}));
    EXPECT_EQ(steps[3], joined({{3}, test::bytesOf("desky.tarvik.cz")}));
    EXPECT_EQ(steps[4], joined({{4}, test::bytesOf("skleník-3a")}));
    // The id is read back from the project and then compared with the bytes the board received, so
    // both sides are shown to hold the same one.
    const std::string device = visualisation()["board"]["device"];
    EXPECT_EQ(steps[5], joined({{5}, test::bytesOf(device)}));
    EXPECT_EQ(QString::fromStdString(device), QString::fromStdString(device).toLower());
    EXPECT_EQ(visualisation()["board"],
              (nlohmann::json{{"session", "skleník-3a"}, {"device", device}}))
        << "exactly the link name and the board";

    // The board joins the Wi‑Fi, then reaches the service, then publishes.
    board.statusAnswer(
        status(BoardCloudStatus::Wifi::joined, BoardCloudStatus::Server::unreachable, -58, false));
    // The same answer is given twice: a server that cannot be reached yet prolongs the wait and
    // does not end it.
    poll();
    poll();
    EXPECT_EQ(sheet->phase().kind, Kind::working);
    EXPECT_EQ(sheet->step(), q("Wi‑Fi připojena (-58 dBm), ověřuji spojení se serverem Tarviku…"));
    board.statusAnswer(
        status(BoardCloudStatus::Wifi::joined, BoardCloudStatus::Server::ok, -50, false));
    // Being connected is not enough. The published flag, the fourth byte of the answer, decides
    // between waiting on and done.
    poll();
    EXPECT_EQ(sheet->phase().kind, Kind::working) << "connected but nothing published yet";
    board.statusAnswer(
        status(BoardCloudStatus::Wifi::joined, BoardCloudStatus::Server::ok, -50, true));
    poll();
    EXPECT_EQ(sheet->phase(), OrvaneBoardSheet::Phase::done(q("https://tarvik.cz/v/skleník-3a")));
    // The Wi‑Fi password is not kept in the sheet once the setup has succeeded.
    EXPECT_TRUE(sheet->password().isEmpty());
    EXPECT_TRUE(pauses.empty());
    // The flow pauses before it asks for the first time, so four calls of poll() make four
    // questions. The joining answer set before the upload was therefore replaced without having
    // been read.
    EXPECT_EQ(board.count(BoardSetup::statusCommand), 4u);
    ASSERT_NE(button("Kopírovat odkaz"), nullptr);
    button("Kopírovat odkaz")->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), q("https://tarvik.cz/v/skleník-3a"));

    // One undo step takes the entry away again.
    EXPECT_EQ(document.undoStack()->undoText(), q("Nahrát na desku"));
    document.undoStack()->undo();
    EXPECT_FALSE(visualisation().contains("board"));
    // The entry has to be back for the next part, which depends on the project keeping its link
    // name.
    document.undoStack()->redo();

    // A second setup of the project registers the board again, under the kept link name.
    open();
    pickOpenNetwork("jiny-nazev");
    upload();
    // The board still gives its last answer, connected and published, so a single poll ends the
    // second setup. The name typed for it loses against the one in the project.
    poll();
    ASSERT_EQ(sheet->phase().kind, Kind::done);
    EXPECT_EQ(registrations(), 2u);
    EXPECT_EQ(visualisation()["board"]["session"], "skleník-3a");
}

TEST_F(OrvaneBoardSheetTest, TheBoardsAnswersEndTheWaitAsTheyShould) {
    using W = BoardCloudStatus::Wifi;
    using S = BoardCloudStatus::Server;
    // Pairs an ending answer with the text shown: the board's own words win where it sends some,
    // otherwise a fixed text for the Wi‑Fi or for the server is used. The paused state shares its
    // text with the refused one.
    const struct {
        const char* what;
        Bytes answer;
        const char* message;
    } cases[] = {
        {"Wi‑Fi failed with the board's words",
         status(W::failed, S::none, 0, false, "Špatné heslo"), "Špatné heslo"},
        {"Wi‑Fi failed in silence", status(W::failed, S::none, 0, false),
         "Wi‑Fi se nepřipojila. Zkontroluj heslo."},
        {"refused", status(W::joined, S::refused, -50, false), "Server desku odmítl."},
        {"over the limit", status(W::joined, S::limit, -50, false, "Limit desek"), "Limit desek"},
        {"paused", status(W::joined, S::paused, -50, false), "Server desku odmítl."},
        {"denied", status(W::joined, S::denied, -50, false, "Zakázáno"), "Zakázáno"},
    };
    for (const auto& c : cases) {
        open();
        pickOpenNetwork();
        // Set before the upload, so the first poll already reads the answer that ends the wait.
        board.statusAnswer(c.answer);
        upload();
        ASSERT_FALSE(pauses.empty()) << c.what;
        poll();
        EXPECT_EQ(sheet->phase(), OrvaneBoardSheet::Phase::failed(q(c.message))) << c.what;
        EXPECT_TRUE(pauses.empty()) << c.what;
        // The project entry is written before the first poll. A failure reported by the board
        // comes after that and leaves it in place.
        EXPECT_TRUE(visualisation().contains("board")) << c.what << ": no failure undoes the entry";
    }
}

TEST_F(OrvaneBoardSheetTest, SixtyPollsWithoutTheServiceEndInTheTimeout) {
    open();
    pickOpenNetwork();
    board.statusAnswer(noStatus);
    upload();
    // Makes one poll fewer than the limit, all of which have to leave the setup working; the poll
    // after the loop is the sixtieth and ends it.
    for (int i = 1; i < OrvaneBoardSheet::maxPolls; ++i) {
        poll();
        ASSERT_EQ(sheet->phase().kind, Kind::working) << "poll " << i;
        // The change comes after the thirtieth poll, so the remaining ones read a board that has
        // joined the Wi‑Fi. It does not start the count again: the timeout still comes at sixty.
        if (i == 30) {
            board.statusAnswer(status(BoardCloudStatus::Wifi::joined,
                                      BoardCloudStatus::Server::unreachable, -70, false));
        }
    }
    EXPECT_EQ(sheet->step(), q("Wi‑Fi připojena (-70 dBm), ověřuji spojení se serverem Tarviku…"));
    poll();
    EXPECT_EQ(sheet->phase(), OrvaneBoardSheet::Phase::failed(
                                  q("Deska se do minuty neozvala serveru. Zkontroluj, že síť má "
                                    "přístup k internetu.")));
    EXPECT_EQ(board.count(BoardSetup::statusCommand), 60u);
    EXPECT_TRUE(pauses.empty());
}

TEST_F(OrvaneBoardSheetTest, ChecksBeforeTheServiceStopTheUpload) {
    // Every row fails before the service or the board is asked. The rows share one project, so the
    // last one still has the page without elements from the row before it; that its message is
    // about the program shows that program errors are reported ahead of missing bindings.
    const struct {
        const char* what;
        std::function<void()> arrange;
        const char* message; // the whole message, or its beginning when it ends in "…"
    } cases[] = {
        {"a 33-byte network name",
         [this] {
             sheet->setChosen(WifiNetwork{std::string(33, 's'), -50, false});
         },
         "Název Wi‑Fi sítě (SSID) je příliš dlouhý: deska pojme nejvýš 32 bajtů, zadáno 33."},
        {"a 65-byte password",
         [this] {
             sheet->setChosen(sheet->networks()[0]);
             sheet->setPassword(QString(65, u'p'));
         },
         "Heslo Wi‑Fi je příliš dlouhý: deska pojme nejvýš 64 bajtů, zadáno 65."},
        {"nothing bound", [this] { store(R"({"pages":[]})"); },
         "Žádný prvek vizualizace není navázaný na proměnnou programu. Vyber prvek ve Orvanu a v "
         "poli Proměnná zvol proměnnou (např. BoolVar1.Y)."},
        {"program errors report the first",
         [this] {
             addBlock("MicrobitButtons");
             addBlock("MicrobitTouch");
         },
         "Program obsahuje chyby: …"},
    };
    for (const auto& c : cases) {
        open();
        pickOpenNetwork();
        // Taken after the scan, so that whatever the scan sent is not mistaken for a transfer.
        const std::size_t before = board.steps().size();
        c.arrange();
        // Called without waiting: these checks have to have failed by the time upload() returns.
        sheet->upload();
        ASSERT_EQ(sheet->phase().kind, Kind::failed) << c.what;
        const QString message = q(c.message);
        if (message.endsWith(u'…')) {
            // The ending "…" is cut off and the rest compared as a beginning. Both added blocks
            // break the same rule, so finding its wording once proves that the second error is
            // left out.
            EXPECT_TRUE(sheet->phase().text.startsWith(message.chopped(1))) << c.what;
            EXPECT_EQ(sheet->phase().text.count(q("funguje jen")), 1)
                << c.what << ": " << sheet->phase().text.toStdString();
        } else {
            EXPECT_EQ(sheet->phase().text, message) << c.what;
        }
        EXPECT_EQ(registrations(), 0u) << c.what;
        EXPECT_EQ(board.steps().size(), before) << c.what;
    }
}

TEST_F(OrvaneBoardSheetTest, ValuesTheBoardDoesNotKeepAreNamedFourAtMost) {
    nlohmann::json elements = nlohmann::json::array();
    for (int i = 0; i < 6; ++i) {
        // The ids are taken from the new blocks and not counted from 1, because the fixture's
        // IntVar already holds the first one.
        const std::int64_t id = addBlock("Yes");
        elements.push_back(
            {{"id", "e" + std::to_string(i)}, {"binding", {{"module", id}, {"pin", 0}}}});
    }
    // The outermost brace of the value makes "pages" a list; without it the two pairs would turn
    // it into a single object. The new text also drops the fixture's binding, so six unsuitable
    // values remain, of which the message names four.
    store(nlohmann::json{{"pages", {{{"id", "p"}, {"elements", elements}}}}}.dump());
    open();
    pickOpenNetwork();
    sheet->upload();
    ASSERT_EQ(sheet->phase().kind, Kind::failed);
    EXPECT_EQ(sheet->phase().text,
              q("Deska nemá v paměti hodnotu pro Yes1.Y0, Yes2.Y0, Yes3.Y0, Yes4.Y0. Výstup bloku "
                "Yes s konstantou na vstupu se do paměti neukládá – navaž prvky na proměnné "
                "(BoolVar, IntVar…) nebo na výstupy jiných bloků."));
}

TEST_F(OrvaneBoardSheetTest, FailuresAfterTheChecksEndTheSetup) {
    // The board refuses one of the settings.
    open();
    pickOpenNetwork();
    board.refuseRequest(3);
    upload();
    EXPECT_EQ(sheet->phase(),
              OrvaneBoardSheet::Phase::failed(
                  q("Deska nastavení nepřijala. Nahraj do ní nejnovější firmware Tarviku.")));
    // Shows the order of the flow: the service registers the board first, then the settings are
    // transferred, and the project gets its entry only when the board has taken them.
    EXPECT_FALSE(visualisation().contains("board"));
    EXPECT_EQ(registrations(), 1u) << "the registered board stays registered";
    // No request ever reaches this number, so the board accepts everything again for the next
    // part.
    board.refuseRequest(SIZE_MAX);

    // A link name longer than one frame holds is not sent, and counts as refused.
    open();
    pickOpenNetwork(std::string(250, 'n').c_str());
    upload();
    EXPECT_EQ(sheet->phase(),
              OrvaneBoardSheet::Phase::failed(
                  q("Deska nastavení nepřijala. Nahraj do ní nejnovější firmware Tarviku.")));
    // The last step sent is the server address, number 3. The link name would be number 4, and it
    // is the one that does not fit.
    EXPECT_EQ(board.steps().back()[0], 3) << "nothing after the server address went out";

    // The unit can no longer be opened for the transfer: its own reason, without a prefix.
    open();
    pickOpenNetwork();
    // Changed after the network was picked, so the scan still went through the UDP unit while the
    // transfer meets a serial port that does not exist.
    CommProfile serial(document.project(), "Projekt");
    serial.kind = CommProfile::Kind::Rs485Master;
    serial.write(document.project());
    settings.store.set(WatchController::serialPortKey, std::string("/dev/tarvik-neni"));
    upload();
    ASSERT_EQ(sheet->phase().kind, Kind::failed);
    EXPECT_FALSE(sheet->phase().text.startsWith(q("Port se nepodařilo otevřít")));
    EXPECT_FALSE(sheet->phase().text.isEmpty());
    // Brings the UDP unit back, since the next part has to scan again.
    CommProfile::virtualBoard(board.port(), test::ScriptedWifiBoard::password)
        .write(document.project());

    // Signed out since the sheet opened: the account's message.
    open();
    pickOpenNetwork();
    signOut();
    upload();
    ASSERT_EQ(sheet->phase().kind, Kind::failed);
    EXPECT_FALSE(sheet->phase().text.isEmpty());
    // The three earlier attempts registered the board before they failed. The signed-out one stops
    // at the account, so it adds none.
    EXPECT_EQ(registrations(), 3u);
    sheet->retry();
    EXPECT_EQ(sheet->phase().kind, Kind::pick) << "back to the same network";
    EXPECT_EQ(sheet->chosen(), sheet->networks()[1]);
}

TEST_F(OrvaneBoardSheetTest, ASetupGoesOnAfterTheSheetClosed) {
    open();
    pickOpenNetwork();
    board.statusAnswer(noStatus);
    sheet->upload();
    // Read right after upload(), before any event has run, so the sheet is closed while the
    // registration is still under way.
    EXPECT_EQ(sheet->step(), q("Registruji desku u serveru Tarviku…"));
    sheet->reject();
    delete sheet;
    // settle() cannot be used any more because it may ask the deleted sheet for its phase. The
    // queue belongs to the fixture and still receives the pause.
    ASSERT_TRUE(eventually([&] { return !pauses.empty(); }));
    EXPECT_EQ(visualisation()["board"]["session"], "skleník-3a");
    board.statusAnswer(
        status(BoardCloudStatus::Wifi::joined, BoardCloudStatus::Server::ok, -50, true));
    auto [context, done] = std::move(pauses.front());
    pauses.clear();
    ASSERT_TRUE(context) << "the setup belongs to the document";
    done();
    // The question to the board goes out after done() has returned, so the count is waited for and
    // not read at once.
    ASSERT_TRUE(eventually([&] { return board.count(BoardSetup::statusCommand) == 1; }));
}

TEST_F(OrvaneBoardSheetTest, MyBoardsAreListedResumedAndRemoved) {
    for (const char* name : {"prvni", "druha"}) {
        // Storing the page anew removes the board entry of the previous round. Without this the
        // second setup would reuse the name "prvni" and not register "druha".
        store(R"({"pages":[{"id":"p","elements":[{"id":"e","binding":{"module":1,"pin":0}}]}]})");
        open();
        pickOpenNetwork(name);
        upload();
        poll();
        ASSERT_EQ(sheet->phase().kind, Kind::done) << name;
    }

    open();
    ASSERT_TRUE(eventually([&] { return sheet->devices().size() == 2; }));
    // A copy, because the list is fetched again several times below while the id is still needed.
    const OrvaneDeviceInfo first = sheet->devices()[0];
    EXPECT_EQ(first.session, "prvni");
    EXPECT_TRUE(shows(q("Moje desky")));
    EXPECT_TRUE(shows(q("vizualizace.tarvik.cz/prvni")));
    EXPECT_TRUE(shows(q("zatím se neozvala")));
    EXPECT_EQ(button("Spustit novou relaci"), nullptr);

    // The board is paused at the service, behind the sheet's back, so the sheet has to refresh
    // before it can show this and offer a new session.
    service.pauseOrvaneDevice(first.id);
    sheet->refreshDevices();
    ASSERT_TRUE(eventually([&] { return sheet->devices()[0].paused; }));
    EXPECT_TRUE(shows(q("pozastaveno – relace skončila, spusť novou")));
    button("Spustit novou relaci")->click();
    ASSERT_TRUE(eventually([&] { return !sheet->devices()[0].paused; }));
    // Asks the service as well, so the button is shown to have changed the board there and not
    // just the row in the sheet.
    EXPECT_FALSE(service.orvaneDevice(first.id)->at("paused").get<bool>());

    // Both rows offer this caption and button() returns the first match, which is the row of
    // "prvni"; "druha" is the one that stays.
    button("Odebrat")->click();
    ASSERT_TRUE(eventually([&] { return sheet->devices().size() == 1; }));
    EXPECT_EQ(sheet->devices()[0].session, "druha");
    EXPECT_FALSE(service.orvaneDevice(first.id));
}

} // namespace
} // namespace tarvik
