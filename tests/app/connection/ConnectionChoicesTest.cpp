/*
 * Checks that choosing a connection changes the communication settings and the PLC profile
 * together, and that choiceTag() can tell from the result which choice was made. Each case starts
 * with a fresh Chooser, passes its context to a choosing function and reads the outcome from the
 * Chooser's own unit and plcProfile. An empty plcProfile means that the project's own profile
 * applies.
 */
#include "connection/ConnectionChoices.h"

#include <gtest/gtest.h>

namespace tarvik {
namespace {

using namespace ConnectionChoices;

// The context refers to the two members before it, so they must be declared first. A copied
// Chooser would still change the original's unit and profile.
struct Chooser {
    CommProfile unit = defaultUnit("Projekt");
    std::optional<std::string> plcProfile;
    Context context{unit, plcProfile, "Braxo-P", {}, {}};
};

TEST(ConnectionChoicesTest, UsbBoardsTakeTheirNameTimeoutAndAUsbDevice) {
    const struct {
        const char* profile;
        const char* name;
        int timeoutMs;
        bool evenParity;
    } cases[] = {
        {"Tarvik micro:bit", "BBC micro:bit V2 (TarvikPLC, USB)", 2000, false},
        {"Tarvik ZariZez", "ZariZez (TarvikPLC, USB)", 2000, true},
        {"Tarvik R4", "Arduino UNO R4 (TarvikPLC, USB)", 2000, true},
        {"Tarvik Uno", "Arduino UNO R3 (TarvikPLC, USB)", 3000, true},
        {"ESP32-DevKit", "ESP32 (TarvikPLC, USB)", 2000, true},
        {"Tarvik ESP8266", "ESP8266 (TarvikPLC, USB)", 2000, true},
    };
    for (const auto& c : cases) {
        Chooser chooser;
        // The Bluetooth port comes first in the list, so picking simply the first port would fail
        // the test.
        chooser.context.ports = {"/dev/rfcomm0", "/dev/ttyACM1"};
        chooseUsbBoard(chooser.context, c.profile);
        EXPECT_EQ(chooser.unit.name, c.name);
        EXPECT_EQ(chooser.unit.timeoutMs, c.timeoutMs) << c.profile;
        EXPECT_EQ(chooser.unit.evenParity, c.evenParity) << c.profile;
        EXPECT_EQ(chooser.unit.kind, CommProfile::Kind::Rs485Master);
        EXPECT_EQ(chooser.unit.serialPort, "/dev/ttyACM1") << "the USB one, not the Bluetooth";
        EXPECT_EQ(chooser.plcProfile, c.profile);
        EXPECT_EQ(choiceTag(chooser.context), QStringLiteral("usb:") + c.profile);
    }
    // With no USB port in the list the current one is kept, even though it is not listed. The next
    // line shows that the macOS form of a USB device name is recognised too.
    EXPECT_EQ(preferredUsbPort({"/dev/rfcomm0"}, "/dev/keep"), "/dev/keep");
    EXPECT_EQ(preferredUsbPort({"/dev/cu.usbmodem14"}, ""), "/dev/cu.usbmodem14");
}

TEST(ConnectionChoicesTest, LogoAddressComesFromARealBoardElseFromLogoHost) {
    const struct {
        CommProfile::Kind kind;
        const char* host;
        std::optional<std::string> logoHost;
        const char* expected;
    } cases[] = {
        {CommProfile::Kind::UdpMaster, "10.1.2.3", "10.9.9.9", "10.1.2.3"},
        {CommProfile::Kind::UdpMaster, "127.0.0.1", "10.9.9.9", "10.9.9.9"},
        {CommProfile::Kind::UdpMaster, "localhost", std::nullopt, "192.168.0.3"},
        {CommProfile::Kind::Rs485Master, "10.1.2.3", "10.9.9.9", "10.9.9.9"},
    };
    // The unit's own host is used if it is a UDP connection to another machine. A loopback host
    // belongs to the virtual board and a serial connection makes no use of its host, so both fall
    // back to logoHost, and without that to a built-in address.
    for (const auto& c : cases) {
        Chooser chooser;
        chooser.unit.kind = c.kind;
        chooser.unit.host = c.host;
        chooser.context.logoHost = c.logoHost;
        applyChoice(chooser.context, QStringLiteral("logo8"));
        EXPECT_EQ(chooser.unit.host, c.expected) << c.host;
        EXPECT_EQ(chooser.unit.port, 102);
        EXPECT_EQ(chooser.plcProfile, "Siemens LOGO! 8");
        EXPECT_EQ(choiceTag(chooser.context), QStringLiteral("logo8"));
    }
}

TEST(ConnectionChoicesTest, KindChoicesAndPresetsKeepProfileAndConnectionConsistent) {
    Chooser braxo;
    applyChoice(braxo.context, QStringLiteral("kind:0"));
    EXPECT_EQ(choiceTag(braxo.context), QStringLiteral("kind:0"));
    EXPECT_FALSE(braxo.plcProfile);
    // A number past the last kind, a text and a negative number must be ignored, leaving the unit
    // as "kind:0" set it.
    for (const char* bad : {"kind:4", "kind:x", "kind:-1"}) {
        applyChoice(braxo.context, QString::fromUtf8(bad));
        EXPECT_EQ(braxo.unit.kind, CommProfile::Kind::Rs485Master) << bad;
    }

    Chooser uno;
    uno.context.projectProfile = "Tarvik Uno";
    chooseVirtualBoard(uno.context);
    EXPECT_EQ(uno.unit.host, "127.0.0.1");
    EXPECT_FALSE(uno.plcProfile) << "the virtual board leaves a USB project's profile";
    // This project's own profile is not Braxo-P, so the choice has to store an override. The last
    // case below is the reverse.
    chooseBraxoRs485(uno.context);
    EXPECT_EQ(uno.unit.name, "Braxo-P (RS485)");
    EXPECT_EQ(uno.plcProfile, "Braxo-P");

    Chooser logo;
    logo.context.projectProfile = "Siemens LOGO! 8";
    // Unlike the USB project above, a LOGO! project cannot keep its profile on the virtual board,
    // so Braxo-P is set over it.
    chooseVirtualBoard(logo.context);
    EXPECT_EQ(logo.plcProfile, "Braxo-P");

    Chooser plain;
    // The project's profile is already Braxo-P here, so the earlier override is removed and not
    // replaced by an equal one.
    plain.plcProfile = "Tarvik R4";
    chooseBraxoRs485(plain.context);
    EXPECT_FALSE(plain.plcProfile) << "the project's own profile applies again";
}

} // namespace
} // namespace tarvik
