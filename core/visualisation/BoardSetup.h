#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tarvik {

class QbnMaster;
struct OrvaneBoardPlan;

/// A Wi‑Fi network that the board sees.
struct WifiNetwork {
    std::string ssid;
    /// dBm, as the board measured it.
    int rssi = 0;
    /// True when the network needs a password.
    bool secure = false;

    bool operator==(const WifiNetwork&) const = default;
};

/// The board's report on its Wi‑Fi and its connection to the online service.
struct BoardCloudStatus {
    enum class Wifi : std::uint8_t { off = 0, joining = 1, joined = 2, failed = 3 };
    enum class Server : std::uint8_t {
        none = 0,
        ok = 1,
        refused = 2,
        limit = 3,
        paused = 4,
        unreachable = 5,
        denied = 6
    };

    Wifi wifi = Wifi::off;
    Server server = Server::none;
    /// Current signal strength in dBm.
    int rssi = 0;
    /// True once the board has delivered values to the service.
    bool published = false;
    /// Free text from the board, possibly empty.
    std::string message;

    bool operator==(const BoardCloudStatus&) const = default;
};

/// The board-protocol requests that set a Wi‑Fi board up to publish its values by itself. Each
/// call is a series of exchanges through an open master and blocks until the board answered or
/// the master's time-out passed; none keeps state between calls. The master serialises single
/// exchanges only, so a caller runs these one after another on one master.
namespace BoardSetup {

constexpr std::uint8_t scanCommand = 0x40;
constexpr std::uint8_t configureCommand = 0x41;
constexpr std::uint8_t statusCommand = 0x42;
/// Plan addresses in one block of the configuration.
constexpr std::size_t addressesPerBlock = 40;
/// Payload bytes that one request carries: the frame's data less the command byte and the
/// zero byte after it.
constexpr std::size_t maxPayload = 250;

/// The board's answer to one setup command (its reply data after the echoed command byte);
/// none when the board gave no fitting answer or the payload does not fit one frame, in which
/// case nothing is sent.
std::optional<std::vector<std::uint8_t>>
command(std::uint8_t command, std::span<const std::uint8_t> payload, QbnMaster& master);

/// The networks the board sees, each name once (the first entry kept), strongest first with
/// the board's order among equal strengths; none when the board did not answer.
std::optional<std::vector<WifiNetwork>> scan(QbnMaster& master);
/// The networks of a scan answer as scan() gives them; an entry cut off ends the list.
std::vector<WifiNetwork> networksOf(std::span<const std::uint8_t> answer);

/// None when every text fits its room on the board, else the Czech message for the first that
/// does not, checked in the order of the parameters.
std::optional<std::string> checkLengths(const std::string& ssid, const std::string& password,
                                        const std::string& server, const std::string& identifier,
                                        const std::string& key);

/// Hands the board the Wi‑Fi settings, the service credential, the link name (`session`) and
/// the plan's addresses; true when the board accepted every step. Stops at the first step the
/// board refuses. Throws BoardSetupError before anything is sent when a text is too long.
bool configure(const std::string& ssid, const std::string& password, const std::string& server,
               const std::string& session, const std::string& identifier, const std::string& key,
               const OrvaneBoardPlan& plan, QbnMaster& master);

/// Sends sub-command 9 of the configure command on its own, outside any configuration; true
/// when the board accepted it. What the firmware does with it is the firmware's business.
bool sendCode9(QbnMaster& master);

/// How far the board got with joining the network and the service; none when it did not answer
/// or reports no status.
std::optional<BoardCloudStatus> status(QbnMaster& master);
/// The report of a status answer as status() gives it.
std::optional<BoardCloudStatus> statusOf(std::span<const std::uint8_t> answer);

} // namespace BoardSetup

} // namespace tarvik
