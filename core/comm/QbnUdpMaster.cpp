/*
 * Carries request frames to a board in UDP datagrams and matches the answers to them. Each attempt
 * sends the encoded frame under a fresh sequence number, together with the session and password,
 * and then reads datagrams until one fits or the transport reports none. A slave that announces
 * its session makes the attempt end early, and the next one sends the frame again with that
 * session. The sequence number and session live on from one exchange to the next, guarded by one
 * lock.
 */
#include "comm/QbnUdpMaster.h"

#include "comm/CommError.h"
#include "comm/QbNetDatagram.h"
#include "comm/SocketAddress.h"
#include "comm/UdpSocket.h"

#include <random>

namespace tarvik {

namespace {

std::uint32_t randomSeq() {
    std::random_device source;
    return std::uniform_int_distribution<std::uint32_t>()(source);
}

sockaddr_in resolvedPeer(const std::string& host, std::uint16_t port) {
    const std::optional<sockaddr_in> peer = resolveAddress(host, port);
    if (!peer) {
        throw CommError::host(host);
    }
    return *peer;
}

} // namespace

// The peer is resolved while the delegated constructor's arguments are made, so an unknown host
// throws before a socket is bound. The transport stays null until the body sets it.
QbnUdpMaster::QbnUdpMaster(const std::string& host, std::uint16_t port, std::uint16_t localPort,
                           std::uint32_t password, std::uint8_t plcAddress, std::uint8_t ownAddress,
                           int timeoutMs)
    : QbnUdpMaster(nullptr, resolvedPeer(host, port), password, plcAddress, ownAddress,
                   randomSeq()) {
    m_transport = std::make_unique<UdpSocket>(localPort, timeoutMs);
}

QbnUdpMaster::QbnUdpMaster(std::unique_ptr<DatagramTransport> transport, const sockaddr_in& peer,
                           std::uint32_t password, std::uint8_t plcAddress, std::uint8_t ownAddress,
                           std::uint32_t firstSeq)
    : m_transport(std::move(transport)), m_peer(peer), m_password(password),
      m_plcAddress(plcAddress), m_ownAddress(ownAddress), m_seq(firstSeq) {}

// Waits for a running exchange to finish, since that holds the lock through all its attempts.
std::uint32_t QbnUdpMaster::session() {
    const std::lock_guard<std::mutex> guard(m_lock);
    return m_session;
}

// Both sides are in network byte order, so address and port compare without conversion.
bool QbnUdpMaster::fromPeer(const sockaddr_in& from) const {
    return from.sin_family == AF_INET && from.sin_addr.s_addr == m_peer.sin_addr.s_addr &&
           from.sin_port == m_peer.sin_port;
}

std::optional<QbNet::Frame> QbnUdpMaster::exchange(const QbNet::Frame& request, int retries) {
    const std::lock_guard<std::mutex> guard(m_lock);
    const std::vector<std::uint8_t> encoded = QbNet::encode(request);
    // Learning the slave's session once does not use up an attempt: otherwise a search with
    // a single attempt could never find a board that it talks to for the first time.
    bool sessionLearned = false;
    // With 0 retries, a first attempt that learns the session leaves the count at 1, and a second
    // one can fetch the reply. A further session announcement in the same exchange does cost an
    // attempt, which keeps the loop finite if the slave's session keeps changing.
    for (int attemptsLeft = retries + 1; attemptsLeft > 0;) {
        std::optional<QbNet::Frame> reply;
        const Outcome outcome = attempt(encoded, reply);
        if (outcome == Outcome::Reply) {
            return reply;
        }
        if (outcome == Outcome::NewSession && !sessionLearned) {
            sessionLearned = true;
        } else {
            --attemptsLeft;
        }
    }
    return std::nullopt;
}

QbnUdpMaster::Outcome QbnUdpMaster::attempt(const std::vector<std::uint8_t>& encoded,
                                            std::optional<QbNet::Frame>& reply) {
    // Counting up for each attempt, repeats included, lets a late answer to an earlier attempt be
    // told apart. The number wraps around to 0 after its largest value.
    ++m_seq;
    m_transport->sendTo(m_peer, QbNet::Datagram::encode(m_seq, 0, m_session, m_password, encoded));
    for (;;) {
        const std::optional<ReceivedDatagram> received = m_transport->receive();
        if (!received) {
            return Outcome::NoReply;
        }
        // Anyone on the network can send to our port: only the board we talk to answers.
        if (!fromPeer(received->from)) {
            continue;
        }
        const std::optional<QbNet::Datagram> datagram =
            QbNet::Datagram::decode(received->bytes, m_password);
        if (!datagram || datagram->seq != m_seq) {
            continue; // too short, or a late answer to an earlier request
        }
        // A session announcement is a bare header with these flags and no frame, so it is handled
        // before the authentication test and the decoding below. The new session goes out with the
        // next attempt.
        if (received->bytes.size() == QbNet::Datagram::headerSize &&
            datagram->flags == QbNet::Datagram::sessionFlags) {
            m_session = datagram->session;
            return Outcome::NewSession;
        }
        if (!datagram->authOK) {
            continue;
        }
        reply = QbNet::decode(datagram->frame);
        return Outcome::Reply;
    }
}

} // namespace tarvik
