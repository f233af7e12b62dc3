/*
 * Checks the sheet that edits the unit of a project, from reading its COMMUNICATION section
 * through choices, named profiles and searches to writing it back. The sheet works on its own copy
 * of the unit: commit writes it into the document as one undo step and remembers its address or
 * device, while reject leaves the document alone. Named profiles are kept in the settings and
 * their passwords in the secret store. Sheets opened one after another in a test share the
 * document, the settings and the secrets, so a later sheet sees what an earlier one left.
 */
#include "connection/UnitConfigSheet.h"

#include "ConnectionTestSupport.h"
#include "app/MemorySecretStore.h"
#include "comm/LogoTestServer.h"
#include "connection/ConnectionChoices.h"
#include "connection/LogoMonitorController.h"
#include "connection/UnitProfiles.h"
#include "core/comm/PseudoTerminalBoard.h"
#include "shell/QvnDocument.h"
#include "simulator/FakePlc.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QUndoStack>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace tarvik {
namespace {

using connection_test::eventually;
using Kind = CommProfile::Kind;

class UnitConfigSheetTest : public ::testing::Test {
protected:
    // Writes straight into the project and past the undo stack, so a test starts with no undo
    // steps.
    UnitConfigSheetTest() {
        // A fresh project names a board in the school's network: aim it at this computer.
        CommProfile::virtualBoard(59, defaultBoardPassword).write(document.project());
    }

    // Gives the sheet pointers to members of the fixture, so it must not outlive the test. The
    // list of ports is read whenever the sheet asks for it, but logoPort is copied here and has to
    // be set before this call.
    std::unique_ptr<UnitConfigSheet> open() {
        UnitConfigServices services;
        services.settings = &settings.store;
        services.secrets = &secrets;
        services.logo = &logo;
        services.ports = [this] { return ports; };
        services.logoPort = logoPort;
        return std::make_unique<UnitConfigSheet>(document, services);
    }

    void setProfile(const std::string& profile) {
        document.project().root()->setAttribute(profile, "PROFILE");
    }

    // Reads the document and not the sheet, so a change appears only after commit. The section
    // must exist; a missing attribute gives an empty text.
    std::string communication(const char* attribute) {
        return document.project().root()->child("COMMUNICATION")->attribute(attribute).value_or("");
    }

    connection_test::TemporarySettings settings;
    test::MemorySecretStore secrets;
    LogoMonitorController logo{settings.store};
    QvnDocument document;
    std::vector<std::string> ports;
    std::uint16_t logoPort = 102;
};

TEST_F(UnitConfigSheetTest, MissingSectionOpensWithReaderDefaultsAndRememberedDevice) {
    // Without the section the sheet has nothing to read and falls back on the defaults checked
    // below.
    erase_if(document.project().root()->children,
             [](const XmlNodePtr& child) { return child->name == "COMMUNICATION"; });
    settings.store.set(UnitProfiles::serialPortKey, std::string("/dev/ttyUSB3"));
    // The remembered device is not among those attached, and it is still the one offered.
    ports = {"/dev/ttyACM0"};
    const auto sheet = open();
    EXPECT_EQ(sheet->unit().name, "Projekt");
    EXPECT_EQ(sheet->unit().kind, Kind::UdpMaster);
    EXPECT_EQ(sheet->unit().host, "192.168.97.10");
    EXPECT_EQ(sheet->unit().serialPort, "/dev/ttyUSB3") << "the remembered one before the found";

    CommProfile unit = sheet->unit();
    unit.host = "127.0.0.1";
    sheet->setUnit(unit);
    sheet->commit();
    // The section removed at the start exists again after commit; 2 is the number of the UDP kind
    // chosen by default.
    EXPECT_EQ(communication("TYPE"), "2");
    EXPECT_EQ(communication("HOST"), "127.0.0.1");
    EXPECT_EQ(UnitProfiles::hosts(settings.store), std::vector<std::string>{"127.0.0.1"});
    EXPECT_EQ(sheet->result(), QDialog::Accepted);
}

TEST_F(UnitConfigSheetTest, OkIsOneUndoStepEvenWithoutChangeAndCancelTouchesNothing) {
    setProfile("Tarvik Uno");
    const XmlNodePtr before = document.project().root()->copy();
    {
        // Each sheet lives in a block of its own, so it is gone before the next one reads the
        // document.
        const auto sheet = open();
        sheet->applyChoice(QStringLiteral("kind:1"));
        EXPECT_EQ(sheet->unit().kind, Kind::Rs485MultiMaster);
        sheet->reject();
    }
    EXPECT_EQ(document.undoStack()->count(), 0);
    EXPECT_EQ(document.project().root()->attribute("PROFILE"), "Tarvik Uno");
    // A cancelled sheet leaves no trace in the list of remembered hosts either.
    EXPECT_TRUE(UnitProfiles::hosts(settings.store).empty());

    {
        const auto sheet = open();
        sheet->commit();
    }
    // The stack was empty before, so this one step comes from a commit that changed nothing.
    ASSERT_EQ(document.undoStack()->count(), 1);
    EXPECT_EQ(document.undoStack()->text(0), QStringLiteral("Nastavení jednotky"));

    {
        const auto sheet = open();
        sheet->applyChoice(QStringLiteral("kind:1"));
        sheet->commit();
    }
    EXPECT_EQ(document.project().root()->attribute("PROFILE"), "Braxo-P")
        << "a MultiMaster on an own-firmware board makes the project a Braxo-P";
    EXPECT_EQ(communication("TYPE"), "1");
    // A single undo brings back both the profile and the section, because the commit changed them
    // in one step.
    document.undoStack()->undo();
    EXPECT_EQ(document.project().root()->attribute("PROFILE"), "Tarvik Uno");
    EXPECT_EQ(communication("TYPE"), "2");
}

TEST_F(UnitConfigSheetTest, SectionAndPortItemsFollowTheUnit) {
    setProfile("Siemens LOGO! 8");
    const auto sheet = open();
    // Looks for a section with this title that is not hidden. The sheet is not shown here, so
    // isVisible would not find any.
    const auto box = [&sheet](const QString& title) {
        for (QGroupBox* group : sheet->findChildren<QGroupBox*>()) {
            if (group->title() == title && !group->isHidden()) {
                return true;
            }
        }
        return false;
    };
    const auto stepperShown = [&sheet] {
        for (QSpinBox* box : sheet->findChildren<QSpinBox*>()) {
            if (box->prefix() == QStringLiteral("Adresa PLC: ")) {
                return !box->isHidden();
            }
        }
        return false;
    };
    // The picker is found by its object name, and its texts are read in the order shown.
    const auto portItems = [&sheet] {
        auto* picker = sheet->findChild<QComboBox*>(QStringLiteral("Port"));
        QStringList items;
        for (int i = 0; i < picker->count(); ++i) {
            items << picker->itemText(i);
        }
        return items;
    };
    EXPECT_TRUE(box(QStringLiteral("LOGO! v síti (S7, TCP 102)")));
    EXPECT_FALSE(stepperShown());
    EXPECT_EQ(sheet->choiceTag(), QStringLiteral("logo8"));

    sheet->chooseUsbBoard("Tarvik R4");
    EXPECT_TRUE(box(QStringLiteral("USB")));
    EXPECT_TRUE(stepperShown());
    // No ports are given in this test, so the picker holds a single line saying so. Its wording
    // follows the chosen connection: for RS485 it speaks of a converter.
    EXPECT_EQ(portItems(), QStringList{QStringLiteral("Nic není připojené")});
    EXPECT_EQ(sheet->choiceTag(), QStringLiteral("usb:Tarvik R4"));

    // The tags kind:1, kind:2 and kind:3 open the sections RS485, UDP and RS422.
    sheet->applyChoice(QStringLiteral("kind:1"));
    EXPECT_TRUE(box(QStringLiteral("RS485")));
    EXPECT_EQ(portItems(), QStringList{QStringLiteral("Žádný USB převodník")});
    sheet->applyChoice(QStringLiteral("kind:3"));
    EXPECT_TRUE(box(QStringLiteral("RS422")));
    sheet->applyChoice(QStringLiteral("kind:2"));
    EXPECT_TRUE(box(QStringLiteral("UDP")));
    // Without a name findChild returns the first button it meets. This test and the search tests
    // below therefore depend on the place of the check button among the widgets of the sheet.
    EXPECT_EQ(sheet->findChild<QPushButton*>()->text(), QStringLiteral("Ověřit spojení"));
    EXPECT_TRUE(sheet->findChild<QLabel*>(QStringLiteral("targetLine"))
                    ->text()
                    .startsWith(QStringLiteral("PLC v síti")));
}

TEST_F(UnitConfigSheetTest, OkRemembersDeviceAndLogoHostOnlyWhenThereIsOne) {
    settings.store.set(UnitProfiles::serialPortKey, std::string("/dev/ttyUSB0"));
    {
        const auto sheet = open();
        sheet->chooseBraxoRs485();
        EXPECT_TRUE(sheet->unit().serialPort.empty()) << "no converter attached";
        sheet->commit();
    }
    // The sheet was accepted with an empty port, and that must not replace the remembered device.
    EXPECT_EQ(UnitProfiles::serialPort(settings.store), "/dev/ttyUSB0");

    {
        const auto sheet = open();
        CommProfile unit = CommProfile::logo8("127.0.0.1");
        // The choice switches the project to the LOGO! profile, and setUnit then brings in the
        // address.
        sheet->applyChoice(QStringLiteral("logo8"));
        sheet->setUnit(unit);
        sheet->commit();
    }
    // Commit passes the address on to the shared monitor, which is not running yet, and the
    // monitor stores it.
    EXPECT_EQ(logo.host(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(LogoMonitorController::storedHost(settings.store), "127.0.0.1");
    EXPECT_EQ(document.project().root()->attribute("PROFILE"), "Siemens LOGO! 8");

    // The monitor connected to that LOGO! keeps its address when the project names another.
    LogoTestServer server{0, {0x0102}, 240};
    // Only the port has to be set, because the commit above already gave the monitor the host
    // 127.0.0.1.
    logo.setPort(server.port());
    logo.toggle();
    ASSERT_TRUE(eventually([this] { return logo.state().connected; }));
    {
        const auto sheet = open();
        sheet->applyChoice(QStringLiteral("logo8"));
        sheet->setUnit(CommProfile::logo8("192.168.97.20"));
        sheet->commit();
    }
    EXPECT_EQ(communication("HOST"), "192.168.97.20");
    EXPECT_EQ(logo.host(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(LogoMonitorController::storedHost(settings.store), "127.0.0.1");
    // Stops the monitor before the server is destroyed at the end of the test.
    logo.toggle();
}

TEST_F(UnitConfigSheetTest, NamedProfilesSaveSelectCopyAndDelete) {
    const auto sheet = open();
    CommProfile unit = sheet->unit();
    unit.password = 4242;
    unit.plcAddress = 9;
    sheet->setUnit(unit);
    // The blanks around the name are dropped: the profile, the unit and the key in the secret
    // store all use "Lab".
    sheet->saveProfile(QStringLiteral("  Lab \t"));
    EXPECT_EQ(sheet->selectedProfile(), QStringLiteral("Lab"));
    EXPECT_EQ(sheet->unit().name, "Lab");
    EXPECT_EQ(secrets.values[QStringLiteral("unit-profile:Lab")], "4242");
    // The settings hold the profile without its password, so the digits must not occur anywhere in
    // the text.
    EXPECT_EQ(settings.store.stringValue(UnitProfiles::profilesKey)->find("4242"),
              std::string::npos);
    // Saving under the same name replaces the profile, and a name of blanks is not accepted, so
    // the count stays at one.
    sheet->saveProfile(QStringLiteral("Lab"));
    sheet->saveProfile(QStringLiteral("   "));
    ASSERT_EQ(sheet->profiles().size(), 1u);

    // The button is recognised by its tooltip. Starting from the first tool button gives the
    // pointer a valid value before the loop.
    auto* copy = sheet->findChildren<QToolButton*>().at(0);
    for (QToolButton* button : sheet->findChildren<QToolButton*>()) {
        if (button->toolTip() == QStringLiteral("Kopírovat profil")) {
            copy = button;
        }
    }
    ASSERT_TRUE(copy->isEnabled());
    copy->click();
    // The click returns while the dialog is open, so the test can read the suggested name and then
    // cancel.
    ASSERT_TRUE(sheet->nameDialog()->isVisible());
    auto* field = sheet->nameDialog()->findChild<QLineEdit*>();
    EXPECT_EQ(field->text(), QStringLiteral("Lab (kopie)"));
    sheet->nameDialog()->reject();

    // The defaults replace the values of the unit but keep its name. The stored profile is
    // untouched, so selecting it again brings back address 9 and the password.
    sheet->restoreDefaults();
    EXPECT_EQ(sheet->unit().plcAddress, 1);
    EXPECT_EQ(sheet->unit().name, "Lab");
    sheet->selectProfile(QStringLiteral("Lab"));
    EXPECT_EQ(sheet->unit().plcAddress, 9);
    EXPECT_EQ(sheet->unit().password, 4242u) << "from the credential store";

    // Deleting removes the profile, its password and the selection, while the unit being edited
    // keeps its values.
    const CommProfile before = sheet->unit();
    sheet->deleteProfile();
    EXPECT_TRUE(sheet->selectedProfile().isEmpty());
    EXPECT_TRUE(sheet->profiles().empty());
    EXPECT_FALSE(secrets.values.contains(QStringLiteral("unit-profile:Lab")));
    EXPECT_EQ(sheet->unit(), before);
    // With no profile selected there is nothing to copy.
    EXPECT_FALSE(copy->isEnabled());
    EXPECT_TRUE(UnitProfiles::loadProfiles(settings.store).profiles.empty());
}

TEST_F(UnitConfigSheetTest, StoredPasswordMovesIntoTheStoreOnceItConfirms) {
    // toJson includes the password, which gives settings that still hold it in plain text.
    CommProfile legacy("Lab");
    legacy.password = 777;
    const std::string withPassword = nlohmann::json::array({legacy.toJson()}).dump();
    settings.store.set(UnitProfiles::profilesKey, withPassword);
    // The secret store refuses at first, and the message shown by the sheet ends with its reason.
    secrets.available = false;
    secrets.refusal = QStringLiteral("úložiště je zamčené");
    {
        const auto sheet = open();
        EXPECT_EQ(sheet->secretMessage(),
                  QStringLiteral("Heslo profilu nejde uložit do úložiště hesel: úložiště je "
                                 "zamčené"));
        EXPECT_EQ(*settings.store.stringValue(UnitProfiles::profilesKey), withPassword)
            << "not dropped before the store has it";
        // As long as the secret store refuses, the password is still taken from the settings, so
        // the profile stays usable.
        sheet->selectProfile(QStringLiteral("Lab"));
        EXPECT_EQ(sheet->unit().password, 777u);
    }
    secrets.available = true;
    // Opening the sheet is enough to try the move again. With the store available the password
    // goes there, and the settings are written again without it.
    const auto sheet = open();
    EXPECT_TRUE(sheet->secretMessage().isEmpty());
    EXPECT_EQ(secrets.values[QStringLiteral("unit-profile:Lab")], "777");
    EXPECT_EQ(settings.store.stringValue(UnitProfiles::profilesKey)->find("password"),
              std::string::npos);
}

TEST_F(UnitConfigSheetTest, SerialSearchAdoptsTheBoardFoundOnThePseudoTerminal) {
    // Every address asked opens and closes the same line again, with even parity, which the
    // pseudo-terminal cannot keep.
    testing_support::PseudoTerminalBoard board({{0x01, 64}});
    const auto sheet = open();
    sheet->chooseBraxoRs485();
    CommProfile unit = sheet->unit();
    ASSERT_TRUE(unit.evenParity);
    unit.serialPort = board.path();
    // Differs from the address of the board, so the 5 expected below can only come from the
    // search.
    unit.plcAddress = 7;
    unit.pcAddress = 31;
    sheet->setUnit(unit);
    auto* button = sheet->findChild<QPushButton*>();
    EXPECT_EQ(button->text(), QStringLiteral("Hledat PLC"));
    button->click();
    EXPECT_TRUE(sheet->searching());
    // The button stays disabled while a search runs, so a click cannot start a second one.
    EXPECT_FALSE(button->isEnabled());
    // Addresses are asked one after another, each with the line opened anew, so this wait has its
    // own limit of 60 seconds.
    ASSERT_TRUE(eventually([&] { return !sheet->searching(); }, std::chrono::seconds(60)));
    EXPECT_EQ(sheet->searchResult(), QStringLiteral("Nalezeno: 5"));
    // The address found goes straight into the unit being edited, without a further click.
    EXPECT_EQ(sheet->unit().plcAddress, 5);
    EXPECT_DOUBLE_EQ(sheet->searchProgress(), 1.0);

    // This copy still has address 7; only its empty port matters for the button.
    unit.serialPort.clear();
    sheet->setUnit(unit);
    EXPECT_FALSE(button->isEnabled()) << "no device, no search";
}

TEST_F(UnitConfigSheetTest, UdpCheckAsksOnlyItsOwnAddress) {
    FakePlc board{0, defaultBoardPassword, 1, "Braxo-P"};
    const auto sheet = open();
    // The board answers at address 1. For address 2 the check reports no answer, although a board
    // listens on the same port, and it leaves the address of the unit as it was.
    for (const int address : {1, 2}) {
        CommProfile unit = CommProfile::virtualBoard(board.port(), defaultBoardPassword);
        unit.plcAddress = address;
        sheet->setUnit(unit);
        sheet->startSearch();
        ASSERT_TRUE(eventually([&] { return !sheet->searching(); }, std::chrono::seconds(60)));
        EXPECT_EQ(sheet->searchResult(), address == 1 ? QStringLiteral("PLC odpovídá ✓")
                                                      : QStringLiteral("PLC neodpovídá"));
        EXPECT_EQ(sheet->unit().plcAddress, address);
    }
}

TEST_F(UnitConfigSheetTest, LogoTestReportsTsapAndInputsOfTrimmedAddress) {
    LogoTestServer server{0, {0x0102}, 240};
    server.setBit(1024, 0, true);
    // Has to be set before open(), which copies it for the sheet.
    logoPort = server.port();
    setProfile("Siemens LOGO! 8");
    const auto sheet = open();
    sheet->setUnit(CommProfile::logo8("  127.0.0.1\t"));
    sheet->findChild<QPushButton*>()->click();
    // Read right after the click, before an answer has been handled: the progress stands at one
    // half while the test waits for the device.
    EXPECT_DOUBLE_EQ(sheet->searchProgress(), 0.5);
    ASSERT_TRUE(eventually([&] { return !sheet->searching(); }, std::chrono::seconds(60)));
    // The inputs are written from I1 on the left, so the one bit set in the server gives 10000000.
    EXPECT_EQ(sheet->searchResult(),
              QStringLiteral("LOGO! odpovídá ✓ (TSAP 01.00 / 01.02, I1–I8 = 10000000)"));
    // The blanks are left out only for connecting; the unit keeps the address as it was typed.
    EXPECT_EQ(sheet->unit().host, "  127.0.0.1\t");
}

} // namespace
} // namespace tarvik
