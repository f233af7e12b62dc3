#pragma once

#include "comm/QbnMaster.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tarvik {

class QvnProject;

/// The board password of boards and of the virtual board until the user sets another one.
constexpr std::uint32_t defaultBoardPassword = 3105248607u;

/// How the system reaches the board of a project: bus and role, addresses, ports, speed,
/// password and time-out. Stored in the project's COMMUNICATION section.
struct CommProfile {
    /// Bus and role; only UdpMaster opens a UDP master, the others a serial one.
    enum class Kind { Rs485Master = 0, Rs485MultiMaster = 1, UdpMaster = 2, VimNetMaster = 3 };

    static constexpr const char* defaultHost = "192.168.97.10";
    /// Masters opened from a profile wait at most this long unless their caller says otherwise.
    static constexpr int maxMasterTimeoutMs = 2000;

    std::string name;
    Kind kind = Kind::Rs485Master;
    int plcAddress = 1;
    int pcAddress = 31;
    std::string host = defaultHost;
    int port = 59;
    int pcPort = 59; ///< stored and edited, not used by the masters
    std::uint32_t password = defaultBoardPassword;
    int timeoutMs = 5000;
    std::string serialPort; ///< empty when none is chosen
    int baudRate = 57600;
    bool evenParity = true;

    CommProfile() = default;
    explicit CommProfile(std::string name);
    /// Reads the project's COMMUNICATION section (appended empty when missing); never fails.
    CommProfile(QvnProject& project, std::string name);

    bool operator==(const CommProfile&) const = default;

    static const std::vector<Kind>& allKinds();
    static std::string title(Kind kind);
    static bool isUdp(Kind kind) { return kind == Kind::UdpMaster; }
    /// The virtual board on this computer: a UDP unit on the local host.
    bool isVirtualBoard() const {
        return isUdp(kind) && (host == "127.0.0.1" || host == "localhost");
    }
    static const std::vector<int>& baudRates();

    static CommProfile esp32(const std::string& serialPort);
    static CommProfile microbit(const std::string& serialPort);
    static CommProfile logo8(const std::string& host);
    static CommProfile virtualBoard(int port, std::uint32_t password);

    /// Writes the section's attributes; other attributes of the element stay.
    void write(QvnProject& project) const;

    /// The reply time-out of a master: the caller's, else the profile's but at most 2000 ms.
    int masterTimeoutMs(std::optional<int> timeoutMs) const;
    /// An open master for the board; throws CommError and then leaves nothing open.
    std::unique_ptr<QbnMaster> makeMaster(std::optional<int> plcAddress = std::nullopt,
                                          std::optional<int> timeoutMs = std::nullopt) const;

    /// Opens a master for an address with a time-out (makeMaster unless a test hands in its own).
    using MasterOpener = std::function<std::unique_ptr<QbnMaster>(int address, int timeoutMs)>;
    /// The addresses that answer a state request, in the order tried; `progress` gets the
    /// share of candidates done. Failures only leave a candidate out.
    std::vector<int> searchBoards(const std::function<void(double)>& progress,
                                  const MasterOpener& open = nullptr) const;

    /// One Czech line naming the upload target for a board profile.
    std::string targetDescription(const std::string& plcProfile) const;

    /// The JSON form of a named profile (an object with every field, the kind as its number).
    nlohmann::json toJson() const;
    /// None when a key is missing or of the wrong type, or the kind is unknown.
    static std::optional<CommProfile> fromJson(const nlohmann::json& json);
};

} // namespace tarvik
