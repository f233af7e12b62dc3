#pragma once

#include "comm/DatagramTransport.h"
#include "comm/QbnMaster.h"

#include <chrono>
#include <memory>
#include <mutex>
#include <string>

namespace tarvik {

/// The board-protocol master over UDP (a board on the network or the virtual board). Only
/// datagrams from the board's own address and port are taken as replies. The first exchange
/// learns the slave's session with one extra datagram, which costs no attempt.
class QbnUdpMaster : public QbnMaster {
public:
    /// Resolves the board's address (CommError::host when it has none) and binds a socket at
    /// `localPort` whose receive time-out is the reply time-out; throws CommError.
    QbnUdpMaster(const std::string& host, std::uint16_t port, std::uint16_t localPort,
                 std::uint32_t password, std::uint8_t plcAddress, std::uint8_t ownAddress,
                 int timeoutMs);
    /// Over a transport the caller made; `firstSeq` is the sequence number before the first
    /// request.
    QbnUdpMaster(std::unique_ptr<DatagramTransport> transport, const sockaddr_in& peer,
                 std::uint32_t password, std::uint8_t plcAddress, std::uint8_t ownAddress,
                 std::uint32_t firstSeq);

    using QbnMaster::exchange;
    std::uint8_t plcAddress() const override { return m_plcAddress; }
    std::uint8_t ownAddress() const override { return m_ownAddress; }
    std::optional<QbNet::Frame> exchange(const QbNet::Frame& request, int retries) override;

    /// How long one attempt waits for the reply.
    std::chrono::milliseconds replyTimeout() const { return m_transport->receiveTimeout(); }
    /// The slave's session as last announced (0 until the first session reply).
    std::uint32_t session();

private:
    enum class Outcome { Reply, NewSession, NoReply };
    Outcome attempt(const std::vector<std::uint8_t>& encoded, std::optional<QbNet::Frame>& reply);
    bool fromPeer(const sockaddr_in& from) const;

    std::unique_ptr<DatagramTransport> m_transport;
    sockaddr_in m_peer;
    std::uint32_t m_password;
    std::uint8_t m_plcAddress;
    std::uint8_t m_ownAddress;
    std::uint32_t m_seq;
    std::uint32_t m_session = 0;
    std::mutex m_lock;
};

} // namespace tarvik
