/*
 * Translates between the value of a connection picker and the pair of unit and PLC profile it
 * stands for. choiceTag reads the pair and applyChoice writes it, handing LOGO! and USB tags to
 * the matching choose function. The choose functions overwrite the caller's objects through the
 * references in Context, so whatever they need from the old unit must be read before the new one
 * is assigned. An unset plcProfile means that the project's profile applies.
 */
#include "connection/ConnectionChoices.h"

#include "catalog/PlcProfiles.h"
#include "comm/LogoProfile.h"
#include "compiler/BlockAvailability.h"
#include "connection/LogoMonitorController.h"

#include <algorithm>
#include <array>
#include <map>

namespace tarvik::ConnectionChoices {

namespace {

// Set explicitly where falling back to the project's profile, or keeping the present one, would
// not match the connection just chosen.
const std::string braxo(PlcProfiles::defaultProfileName);

bool isOwnFirmware(const std::string& profile) {
    return BlockAvailability::ownFirmwareProfiles().contains(profile);
}

CommProfile usbUnit(const std::string& profile, const std::string& device) {
    // ESP32-DevKit has no entry, so it keeps the name that CommProfile::esp32 gives it.
    static const std::map<std::string, std::string, std::less<>> names{
        {"Tarvik micro:bit", "BBC micro:bit V2 (TarvikPLC, USB)"},
        {"Tarvik ZariZez", "ZariZez (TarvikPLC, USB)"},
        {"Tarvik R4", "Arduino UNO R4 (TarvikPLC, USB)"},
        {"Tarvik ESP8266", "ESP8266 (TarvikPLC, USB)"},
        {"Tarvik Uno", "Arduino UNO R3 (TarvikPLC, USB)"},
    };
    // Only the micro:bit has a factory of its own; the other boards start from the ESP32 unit and
    // differ in name or timeout.
    CommProfile unit =
        profile == "Tarvik micro:bit" ? CommProfile::microbit(device) : CommProfile::esp32(device);
    if (const auto name = names.find(profile); name != names.end()) {
        unit.name = name->second;
    }
    if (profile == "Tarvik Uno") {
        unit.timeoutMs = 3000; // its bootloader restarts the board when the port opens
    }
    return unit;
}

} // namespace

const std::vector<UsbBoard>& usbBoards() {
    static const std::vector<UsbBoard> boards{
        {"Tarvik micro:bit", "BBC micro:bit V2"},
        {"Tarvik ZariZez", "ZariZez (Arduino Leonardo)"},
        {"Tarvik R4", "Arduino UNO R4 (WiFi / Minima)"},
        {"Tarvik Uno", "Arduino UNO R3"},
        {"ESP32-DevKit", "ESP32 (NodeMCU-32S)"},
        {"Tarvik ESP8266", "ESP8266 (NodeMCU, D1 mini)"},
    };
    return boards;
}

bool isUsbBoard(const std::string& profile) {
    return std::ranges::any_of(
        usbBoards(), [&profile](const UsbBoard& board) { return profile == board.profile; });
}

CommProfile defaultUnit(std::string name) {
    CommProfile unit(std::move(name));
    unit.host = CommProfile::defaultHost;
    return unit;
}

QString choiceTag(const Context& context) {
    const std::string profile = context.effectiveProfile();
    // The profile decides before the unit's kind, so a LOGO! profile gives "logo8" whatever the
    // kind is.
    if (LogoProfile::isLogo(profile)) {
        return QStringLiteral("logo8");
    }
    // A board profile counts as USB only on a serial unit: "Tarvik Uno" gives "usb:Tarvik Uno"
    // there, but a "kind:" tag on any other kind.
    if (context.unit.kind == CommProfile::Kind::Rs485Master && isUsbBoard(profile)) {
        return QStringLiteral("usb:") + QString::fromStdString(profile);
    }
    return QStringLiteral("kind:") + QString::number(static_cast<int>(context.unit.kind));
}

void applyChoice(Context& context, const QString& tag) {
    if (tag == QStringLiteral("logo8")) {
        chooseLogo(context);
        return;
    }
    if (tag.startsWith(QStringLiteral("usb:"))) {
        chooseUsbBoard(context, tag.mid(4).toStdString());
        return;
    }
    bool ok = false;
    // Five characters are the length of "kind:", so "kind:2" gives 2. The range check keeps the
    // cast below within 0 to 3.
    const int number = tag.mid(5).toInt(&ok);
    if (!ok || number < 0 || number > 3) {
        return;
    }
    // Just the kind changes here; address, port and timeout stay as they were edited.
    context.unit.kind = static_cast<CommProfile::Kind>(number);
    const std::string profile = context.effectiveProfile();
    if (isOwnFirmware(profile) || LogoProfile::isLogo(profile)) {
        context.plcProfile = braxo;
    }
}

void chooseLogo(Context& context) {
    const CommProfile& unit = context.unit;
    std::string host;
    // An address already entered for a UDP unit is kept unless it is the local machine; next comes
    // the remembered one, then the fallback. The host is a copy because unit refers to the object
    // replaced below.
    if (unit.kind == CommProfile::Kind::UdpMaster && unit.host != "127.0.0.1" &&
        unit.host != "localhost") {
        host = unit.host;
    }
    if (host.empty()) {
        host = context.logoHost.value_or(LogoMonitorController::fallbackHost);
    }
    context.unit = CommProfile::logo8(host);
    context.plcProfile = LogoProfile::name;
}

void chooseUsbBoard(Context& context, const std::string& profile) {
    // Read before the unit is replaced: the port in use so far is the fallback when no device
    // looks like a USB adapter.
    const std::string device = preferredUsbPort(context.ports, context.unit.serialPort);
    context.unit = usbUnit(profile, device);
    context.plcProfile = profile;
}

void chooseBraxoRs485(Context& context) {
    context.unit = defaultUnit("Braxo-P (RS485)");
    context.unit.serialPort = preferredUsbPort(context.ports, "");
    // Resetting would bring the project's own-firmware profile back, so that case needs an
    // explicit override. Otherwise the project's profile may apply again.
    if (isOwnFirmware(context.projectProfile) || LogoProfile::isLogo(context.effectiveProfile())) {
        context.plcProfile = braxo;
    } else {
        context.plcProfile.reset();
    }
}

void chooseVirtualBoard(Context& context) {
    context.unit = CommProfile::virtualBoard(59, defaultBoardPassword);
    // An own-firmware profile may stay with the virtual board; only a LOGO! profile is replaced.
    if (LogoProfile::isLogo(context.effectiveProfile())) {
        context.plcProfile = braxo;
    }
}

std::string preferredUsbPort(const std::vector<std::string>& ports, const std::string& fallback) {
    // Linux names its USB adapters ttyUSB (converters) and ttyACM (boards with native USB).
    static constexpr std::array markers{"usbserial", "wchusbserial", "SLAB",
                                        "usbmodem",  "ttyUSB",       "ttyACM"};
    // The order of the ports decides, not that of the markers: with ttyS0, ttyACM0 and ttyUSB0 the
    // result is ttyACM0, although ttyUSB stands earlier among the markers.
    for (const std::string& port : ports) {
        for (const char* marker : markers) {
            if (port.find(marker) != std::string::npos) {
                return port;
            }
        }
    }
    return fallback;
}

} // namespace tarvik::ConnectionChoices
