/*
 * Plays the board's side of the setup exchange over UDP. The slave hands each request to answer(),
 * which records it and builds the reply from what the test has set; the test then inspects copies
 * of the record. A mutex guards the script and the record, because requests and test calls may
 * come from different threads.
 */
#include "support/ScriptedWifiBoard.h"

#include "visualisation/BoardSetup.h"

namespace tarvik::test {

using QbNet::Frame;

Bytes bytesOf(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

Bytes joined(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

Bytes scanEntry(int rssi, bool secure, const std::string& name) {
    // The signal strength goes out as one two's-complement byte: scanEntry(-60, true, "ab") gives
    // C4 07 02 61 62.
    return joined({Bytes{static_cast<std::uint8_t>(rssi), static_cast<std::uint8_t>(secure ? 7 : 0),
                         static_cast<std::uint8_t>(name.size())},
                   bytesOf(name)});
}

ScriptedWifiBoard::ScriptedWifiBoard()
    : m_slave(std::make_unique<QbnUdpSlave>(
          0, password, [this](const Frame& request) { return answer(request); })) {}

// The slave is declared last, so it is destroyed first, while the lock and the lists its callback
// uses still exist.
ScriptedWifiBoard::~ScriptedWifiBoard() = default;

QbnUdpMaster ScriptedWifiBoard::master(int timeoutMs) const {
    return QbnUdpMaster("127.0.0.1", m_slave->port(), 0, password, boardAddress, pcAddress,
                        timeoutMs);
}

std::vector<Frame> ScriptedWifiBoard::received() {
    std::lock_guard lock(m_lock);
    return m_requests;
}

std::vector<Bytes> ScriptedWifiBoard::steps() {
    std::vector<Bytes> result;
    for (const Frame& request : received()) {
        // The size test keeps the start of the copied range within the data; a request of just two
        // bytes yields an empty step.
        if (request.data.size() >= 2 && request.data[0] == BoardSetup::configureCommand) {
            result.emplace_back(request.data.begin() + 2, request.data.end());
        }
    }
    return result;
}

std::size_t ScriptedWifiBoard::count(std::uint8_t command) {
    std::size_t n = 0;
    for (const Frame& request : received()) {
        n += !request.data.empty() && request.data[0] == command ? 1 : 0;
    }
    return n;
}

void ScriptedWifiBoard::scanAnswer(Bytes answer) {
    std::lock_guard lock(m_lock);
    m_scan = std::move(answer);
}

void ScriptedWifiBoard::statusAnswer(Bytes answer) {
    std::lock_guard lock(m_lock);
    m_status = std::move(answer);
}

void ScriptedWifiBoard::refuseRequest(std::size_t index) {
    std::lock_guard lock(m_lock);
    m_refused = index;
}

void ScriptedWifiBoard::forget() {
    std::lock_guard lock(m_lock);
    m_requests.clear();
    m_configureCount = 0;
}

void ScriptedWifiBoard::replyWith(std::optional<Frame> reply) {
    std::lock_guard lock(m_lock);
    m_fixedReply = std::move(reply);
    // The flag is separate from the reply because an empty reply is a valid setting: it means
    // silence, not a return to the scripted answers.
    m_replyFixed = true;
}

std::optional<Frame> ScriptedWifiBoard::answer(const Frame& request) {
    std::lock_guard lock(m_lock);
    m_requests.push_back(request);
    if (m_replyFixed) {
        return m_fixedReply;
    }
    if (request.fc != 0x4D || request.data.size() < 2 || request.data[1] != 0) {
        return std::nullopt;
    }
    const std::uint8_t command = request.data[0];
    // A reply repeats the command with its top bit set, so 0x40 is answered by 0xC0.
    Bytes data{static_cast<std::uint8_t>(command | 0x80)};
    if (command == BoardSetup::scanCommand) {
        data.insert(data.end(), m_scan.begin(), m_scan.end());
    } else if (command == BoardSetup::statusCommand) {
        data.insert(data.end(), m_status.begin(), m_status.end());
    } else if (command == BoardSetup::configureCommand) {
        // The count rises on refused requests too, so refuseRequest(2) refuses only the third
        // configure request and a repeat of it is accepted. The initial SIZE_MAX refuses none in
        // practice.
        data.push_back(m_configureCount++ == m_refused ? 0 : 1);
    } else {
        return std::nullopt;
    }
    return Frame::longFrame(request.sa, boardAddress, request.fc, std::move(data));
}

} // namespace tarvik::test
