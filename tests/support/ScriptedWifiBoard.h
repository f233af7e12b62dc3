#pragma once

#include "comm/QbNetFrame.h"
#include "comm/QbnUdpMaster.h"
#include "comm/QbnUdpSlave.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tarvik::test {

using Bytes = std::vector<std::uint8_t>;

Bytes bytesOf(const std::string& text);
Bytes joined(std::initializer_list<Bytes> parts);
/// One network of a scan answer: signal strength, secure flag, name length and name.
Bytes scanEntry(int rssi, bool secure, const std::string& name);

/// A Wi‑Fi board running the firmware, on loopback: it answers the setup commands 0x40 to 0x42
/// of function code 0x4D as the firmware does and keeps every setup request it was sent.
class ScriptedWifiBoard {
public:
    static constexpr std::uint32_t password = 0x5EED1234;
    static constexpr std::uint8_t boardAddress = 1;
    static constexpr std::uint8_t pcAddress = 31;

    ScriptedWifiBoard();
    virtual ~ScriptedWifiBoard();

    std::uint16_t port() const { return m_slave->port(); }
    /// Replies come at once on loopback, so the long time-out costs only the silent cases.
    QbnUdpMaster master(int timeoutMs = 5000) const;

    std::vector<QbNet::Frame> received();
    /// The configure requests' data after the command and zero byte: sub-command and its data.
    std::vector<Bytes> steps();
    /// How many requests of this setup command arrived.
    std::size_t count(std::uint8_t command);

    void scanAnswer(Bytes answer);
    void statusAnswer(Bytes answer);
    /// The configure request with this index (from 0) is refused; the others are accepted.
    void refuseRequest(std::size_t index);
    /// A fresh start for the next case: no requests kept and the refusal count from 0.
    void forget();
    /// Every request gets this reply (none: the board stays silent).
    void replyWith(std::optional<QbNet::Frame> reply);

private:
    std::optional<QbNet::Frame> answer(const QbNet::Frame& request);

    std::mutex m_lock;
    std::vector<QbNet::Frame> m_requests;
    Bytes m_scan;
    Bytes m_status{2, 1, 0xC4, 1};
    std::size_t m_configureCount = 0;
    std::size_t m_refused = SIZE_MAX;
    std::optional<QbNet::Frame> m_fixedReply;
    bool m_replyFixed = false;
    std::unique_ptr<QbnUdpSlave> m_slave;
};

} // namespace tarvik::test
