/*
 * Checks what the upload row tells the user about the target unit and which serial device that
 * unit gets. Static functions turn a CommProfile and the name of a PLC profile into texts and an
 * icon, so they are tested from a table without a widget. The device choice takes its port list
 * from a callback and needs no hardware. The resulting unit is then shown in a real row to test
 * its button.
 */
#include "connection/UploadUnitRow.h"

#include "ConnectionTestSupport.h"
#include "connection/UnitProfiles.h"
#include "project/QvnProject.h"

#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

namespace tarvik {
namespace {

using Kind = CommProfile::Kind;

// Fills the network and the serial fields whatever the kind, so a detail line reveals which of
// them that kind uses.
CommProfile unitOf(Kind kind) {
    CommProfile unit("Projekt");
    unit.kind = kind;
    unit.host = "127.0.0.1";
    unit.port = 5959;
    unit.plcAddress = 4;
    unit.baudRate = 19200;
    unit.serialPort = "/dev/ttyUSB0";
    return unit;
}

TEST(UploadUnitRowTest, HeadlineDetailAndIconByKindAndProfile) {
    // Kind and PLC profile decide together: Rs485Master reads as USB with "Tarvik Uno" but as
    // RS485 with "Braxo-P", while Rs485MultiMaster keeps its name even with "Tarvik Uno". For the
    // LOGO! the detail shows TCP 102 and leaves out the unit's port 5959 and PLC address 4.
    const struct {
        Kind kind;
        const char* profile;
        const char* headline;
        const char* detail;
        const char* icon;
    } cases[] = {
        {Kind::Rs485Master, "Tarvik Uno", "USB – Arduino UNO R3",
         "/dev/ttyUSB0 · 19200 Bd · adresa PLC 4", "cable.connector"},
        {Kind::Rs485Master, "Braxo-P", "RS485 Q7Net Master",
         "/dev/ttyUSB0 · 19200 Bd · adresa PLC 4", "cable.connector"},
        {Kind::Rs485MultiMaster, "Tarvik Uno", "RS485 Q7Net MultiMaster",
         "/dev/ttyUSB0 · 19200 Bd · adresa PLC 4", "cable.connector"},
        {Kind::UdpMaster, "Braxo-P", "UDP Q7Net Master", "127.0.0.1:5959 · adresa PLC 4",
         "network"},
        {Kind::VimNetMaster, "", "RS422 Vimnet Master", "/dev/ttyUSB0 · 19200 Bd · adresa PLC 4",
         "cable.connector"},
        {Kind::UdpMaster, "Siemens LOGO! 8", "LAN – Siemens LOGO! 8 (S7)",
         "127.0.0.1 · S7 (TCP 102)", "network"},
    };
    for (const auto& c : cases) {
        const CommProfile unit = unitOf(c.kind);
        EXPECT_EQ(UploadUnitRow::connectionKindName(unit, c.profile),
                  QString::fromUtf8(c.headline));
        EXPECT_EQ(UploadUnitRow::detailLine(unit, c.profile), QString::fromUtf8(c.detail));
        EXPECT_EQ(UploadUnitRow::iconName(unit), QString::fromUtf8(c.icon));
    }
    CommProfile none = unitOf(Kind::Rs485Master);
    none.serialPort.clear();
    EXPECT_TRUE(
        UploadUnitRow::detailLine(none, "Braxo-P").startsWith(QStringLiteral("žádný port")));
    // The loopback host is described as the virtual board on this computer, not by its address.
    EXPECT_EQ(UploadUnitRow::targetLine(unitOf(Kind::UdpMaster), "Braxo-P"),
              QStringLiteral("Cíl: Virtuální Braxo na tomto počítači (UDP 5959) · změníš v "
                             "Komunikace ▸ Nastavení jednotky ▸ Zařízení"));
}

TEST(UploadUnitRowTest, UnitTakesTheRememberedDeviceBeforeTheFirstFound) {
    connection_test::TemporarySettings settings;
    QvnProject project(XmlNode::make("QVN_PROJ"));
    // The order matters: without a remembered port the first entry wins.
    const auto ports = [] { return std::vector<std::string>{"/dev/ttyACM0", "/dev/ttyUSB1"}; };
    EXPECT_EQ(UploadUnitRow::unitProfile(project, settings.store, ports).serialPort,
              "/dev/ttyACM0");
    EXPECT_EQ(UploadUnitRow::unitProfile(project, settings.store,
                                         [] { return std::vector<std::string>{}; })
                  .serialPort,
              "");
    // The remembered port is second in the list, so it cannot win by position.
    UnitProfiles::rememberSerialPort(settings.store, "/dev/ttyUSB1");
    const CommProfile unit = UploadUnitRow::unitProfile(project, settings.store, ports);
    EXPECT_EQ(unit.serialPort, "/dev/ttyUSB1");
    EXPECT_EQ(unit.name, "Projekt");

    bool opened = false;
    UploadUnitRow row([&opened] { opened = true; });
    row.showUnit(unit, "", true);
    auto* button = row.findChild<QPushButton*>();
    EXPECT_FALSE(button->isEnabled()) << "not during a run";
    row.showUnit(unit, "", false);
    // Qt ignores click() on a disabled button, so the callback runs only if the second showUnit()
    // enabled it again.
    button->click();
    EXPECT_TRUE(opened);
}

} // namespace
} // namespace tarvik
