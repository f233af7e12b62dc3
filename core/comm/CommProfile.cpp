/*
 * Turns connection settings into open masters, board searches and a Czech target line. A profile
 * starts from a preset, the project's XML section or JSON; the UDP-or-serial test on its kind then
 * decides which master is built, which addresses are searched and how the target is worded. The
 * project section carries neither the profile's name nor its serial port, so those two are kept
 * only in the JSON form. No master is cached: makeMaster builds a new one from the fields as they
 * stand at that moment.
 */
#include "comm/CommProfile.h"

#include "catalog/PlcProfiles.h"
#include "comm/CommError.h"
#include "comm/QbnRequests.h"
#include "comm/QbnSerialMaster.h"
#include "comm/QbnUdpMaster.h"
#include "project/QvnProject.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>
#include <utility>

namespace tarvik {

namespace {

constexpr std::string_view section = "COMMUNICATION";

// Takes the wide number so that the range check sees the whole stored value: 4294967296 is refused
// here, whereas narrowed to int first it would pass as 0, Rs485Master.
std::optional<CommProfile::Kind> kindOf(std::int64_t raw) {
    if (raw < 0 || raw > 3) {
        return std::nullopt;
    }
    return static_cast<CommProfile::Kind>(raw);
}

int intOr(const XmlNode& node, std::string_view name, int fallback) {
    return static_cast<int>(node.intAttribute(name).value_or(fallback));
}

// Sets what the presets differ in; the addresses (1 and 31), the baud rate of 57600, pcPort and
// the password keep the struct's defaults.
CommProfile preset(std::string name, CommProfile::Kind kind, std::string host, int port,
                   int timeoutMs, std::string serialPort, bool evenParity) {
    CommProfile profile(std::move(name));
    profile.kind = kind;
    profile.host = std::move(host);
    profile.port = port;
    profile.timeoutMs = timeoutMs;
    profile.serialPort = std::move(serialPort);
    profile.evenParity = evenParity;
    return profile;
}

// The boards running the product's own firmware over USB, by canonical profile name.
const std::map<std::string, std::string, std::less<>>& usbBoardTitles() {
    static const std::map<std::string, std::string, std::less<>> titles{
        {"ESP32-DevKit", "ESP32"},     {"Tarvik Uno", "Arduino UNO R3"},
        {"Tarvik ZariZez", "ZariZez"}, {"Tarvik R4", "Arduino UNO R4"},
        {"Tarvik ESP8266", "ESP8266"}, {"Tarvik micro:bit", "BBC micro:bit V2"},
    };
    return titles;
}

} // namespace

CommProfile::CommProfile(std::string name) : name(std::move(name)) {}

CommProfile::CommProfile(QvnProject& project, std::string name) : name(std::move(name)) {
    const XmlNode& node = *project.section(section);
    // -1 lies outside the known kinds, so a missing TYPE and an unknown one such as 7 both end as
    // UdpMaster; a default-constructed profile has Rs485Master instead.
    kind = kindOf(node.intAttribute("TYPE").value_or(-1)).value_or(Kind::UdpMaster);
    plcAddress = intOr(node, "PLC_ADDRESS", 1);
    pcAddress = intOr(node, "PC_ADDRESS", 31);
    host = node.attribute("HOST").value_or(defaultHost);
    port = intOr(node, "PORT", 59);
    pcPort = intOr(node, "PC_PORT", 59);
    // Written unsigned, but older files hold it signed: both read to the same low 32 bits.
    password = static_cast<std::uint32_t>(
        node.intAttribute("PASSWORD").value_or(std::int64_t{defaultBoardPassword}));
    timeoutMs = intOr(node, "TIMEOUT", 5000);
    baudRate = intOr(node, "BAUD_RATE", 57600);
    // Even parity is the absence of NONE: a missing attribute, which compares unequal to any text,
    // also gives true.
    evenParity = node.attribute("PARITY") != "NONE";
}

const std::vector<CommProfile::Kind>& CommProfile::allKinds() {
    static const std::vector<Kind> kinds{Kind::Rs485Master, Kind::Rs485MultiMaster, Kind::UdpMaster,
                                         Kind::VimNetMaster};
    return kinds;
}

std::string CommProfile::title(Kind kind) {
    switch (kind) {
    case Kind::Rs485Master:
        return "RS485 Q7Net Master";
    case Kind::Rs485MultiMaster:
        return "RS485 Q7Net MultiMaster";
    case Kind::UdpMaster:
        return "UDP Q7Net Master";
    case Kind::VimNetMaster:
        return "RS422 Vimnet Master";
    }
    return {};
}

const std::vector<int>& CommProfile::baudRates() {
    static const std::vector<int> rates{4800, 9600, 19200, 38400, 57600, 115200};
    return rates;
}

CommProfile CommProfile::esp32(const std::string& serialPort) {
    return preset("ESP32 (TarvikPLC, USB)", Kind::Rs485Master, defaultHost, 59, 2000, serialPort,
                  true);
}

// Differs from esp32 in parity as well as in name: this line runs without a parity bit, and both
// ends of a serial link must agree on that.
CommProfile CommProfile::microbit(const std::string& serialPort) {
    return preset("BBC micro:bit V2 (USB)", Kind::Rs485Master, defaultHost, 59, 2000, serialPort,
                  false);
}

CommProfile CommProfile::logo8(const std::string& host) {
    return preset("Siemens LOGO! 8 (S7, LAN)", Kind::UdpMaster, host, 102, 2000, "", true);
}

CommProfile CommProfile::virtualBoard(int port, std::uint32_t password) {
    // The loopback host together with the UDP kind is what isVirtualBoard tests, so this profile
    // gets the virtual-board wording. Its 5000 ms shrink to 2000 in makeMaster unless the caller
    // passes a time-out.
    CommProfile profile =
        preset("Virtuální Braxo", Kind::UdpMaster, "127.0.0.1", port, 5000, "", true);
    profile.password = password;
    return profile;
}

void CommProfile::write(QvnProject& project) const {
    XmlNode& node = *project.section(section);
    // setAttribute takes the value first and the attribute name second. TYPE holds the enum's
    // number, so renumbering Kind would change the meaning of stored projects.
    node.setAttribute(std::to_string(static_cast<int>(kind)), "TYPE");
    node.setAttribute(std::to_string(plcAddress), "PLC_ADDRESS");
    node.setAttribute(std::to_string(pcAddress), "PC_ADDRESS");
    node.setAttribute(std::to_string(baudRate), "BAUD_RATE");
    node.setAttribute(evenParity ? std::nullopt : std::optional<std::string>("NONE"), "PARITY");
    node.setAttribute(host, "HOST");
    node.setAttribute(std::to_string(port), "PORT");
    node.setAttribute(std::to_string(pcPort), "PC_PORT");
    node.setAttribute(std::to_string(password), "PASSWORD");
    node.setAttribute(std::to_string(timeoutMs), "TIMEOUT");
}

int CommProfile::masterTimeoutMs(std::optional<int> timeout) const {
    // The cap touches the profile's own value only: 5000 becomes 2000 and 1500 stays, while a
    // caller's 10000 is passed on as it is.
    return timeout.value_or(std::min(timeoutMs, maxMasterTimeoutMs));
}

std::unique_ptr<QbnMaster> CommProfile::makeMaster(std::optional<int> address,
                                                   std::optional<int> timeout) const {
    const auto board = static_cast<std::uint8_t>(address.value_or(plcAddress));
    const auto own = static_cast<std::uint8_t>(pcAddress);
    const int wait = masterTimeoutMs(timeout);
    if (isUdp(kind)) {
        return std::make_unique<QbnUdpMaster>(host, static_cast<std::uint16_t>(port), 0, password,
                                              board, own, wait);
    }
    return std::make_unique<QbnSerialMaster>(serialPort, baudRate, evenParity, board, own, wait);
}

std::vector<int> CommProfile::searchBoards(const std::function<void(double)>& progress,
                                           const MasterOpener& open) const {
    std::vector<int> candidates;
    int wait = 150;
    if (isUdp(kind)) {
        candidates.push_back(plcAddress);
        wait = 1000;
    } else {
        for (int address = 1; address <= 31; ++address) {
            // The computer's own address is left out, being taken on the bus: with the default 31
            // the candidates are 1 to 30.
            if (address != pcAddress) {
                candidates.push_back(address);
            }
        }
    }
    std::vector<int> found;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        try {
            // A new master per candidate, destroyed at the end of the try block before the next
            // one is opened, since on a serial line they would share the same port.
            const std::unique_ptr<QbnMaster> master =
                open ? open(candidates[i], wait) : makeMaster(candidates[i], wait);
            if (master->exchange(QbnRequests::status(master->plcAddress(), master->ownAddress()),
                                 0)) {
                found.push_back(candidates[i]);
            }
        } catch (const CommError&) {
            // A candidate whose line or socket cannot be opened is simply not found.
        }
        if (progress) {
            // Runs after a failed candidate too, so the share still climbs to exactly 1.0; with 30
            // candidates the first call gets about 0.033.
            progress(static_cast<double>(i + 1) / static_cast<double>(candidates.size()));
        }
    }
    return found;
}

std::string CommProfile::targetDescription(const std::string& plcProfile) const {
    const std::string canonical = PlcProfiles::shared().canonicalName(plcProfile);
    // Tested before the kind, because the board profile alone decides this wording, whatever
    // connection is set.
    if (canonical == "Siemens LOGO! 8") {
        return "Siemens LOGO! 8 na " + (host.empty() ? std::string("(zadej IP adresu)") : host) +
               " – sledování přes S7";
    }
    if (isUdp(kind)) {
        if (isVirtualBoard()) {
            return "Virtuální Braxo na tomto počítači (UDP " + std::to_string(port) + ")";
        }
        return "PLC v síti " + host + ":" + std::to_string(port) + " · profil " + plcProfile;
    }
    // Keeps what follows the last slash: /dev/ttyUSB0 shows as ttyUSB0. Without a slash
    // find_last_of gives npos, and npos + 1 wraps to 0, so COM3 stays whole.
    const std::string portName = serialPort.empty()
                                     ? std::string("není vybrán port")
                                     : serialPort.substr(serialPort.find_last_of('/') + 1);
    const auto board = usbBoardTitles().find(canonical);
    if (board != usbBoardTitles().end()) {
        return board->second + " s TarvikPLC přes USB (" + portName + ")";
    }
    return "Braxo-P přes RS485 – USB převodník " + portName + ", adresa " +
           std::to_string(plcAddress);
}

// The keys must match those fromJson reads. That method demands each of them, so a key added to
// both makes profiles stored earlier unreadable unless it gets a default there.
nlohmann::json CommProfile::toJson() const {
    return {{"name", name},
            {"kind", static_cast<int>(kind)},
            {"plcAddress", plcAddress},
            {"pcAddress", pcAddress},
            {"host", host},
            {"port", port},
            {"pcPort", pcPort},
            {"password", password},
            {"timeoutMs", timeoutMs},
            {"serialPort", serialPort},
            {"baudRate", baudRate},
            {"evenParity", evenParity}};
}

std::optional<CommProfile> CommProfile::fromJson(const nlohmann::json& json) {
    // at() throws on a missing key and get() on a mismatched type; both exceptions derive from
    // json::exception, so a single catch turns either into none and no half-filled profile gets
    // out.
    try {
        CommProfile profile(json.at("name").get<std::string>());
        const std::optional<Kind> decoded = kindOf(json.at("kind").get<std::int64_t>());
        if (!decoded) {
            return std::nullopt;
        }
        profile.kind = *decoded;
        profile.plcAddress = json.at("plcAddress").get<int>();
        profile.pcAddress = json.at("pcAddress").get<int>();
        profile.host = json.at("host").get<std::string>();
        profile.port = json.at("port").get<int>();
        profile.pcPort = json.at("pcPort").get<int>();
        profile.password = json.at("password").get<std::uint32_t>();
        profile.timeoutMs = json.at("timeoutMs").get<int>();
        profile.serialPort = json.at("serialPort").get<std::string>();
        profile.baudRate = json.at("baudRate").get<int>();
        profile.evenParity = json.at("evenParity").get<bool>();
        return profile;
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

} // namespace tarvik
