/*
 * Receives request datagrams on a thread of its own, passes their frames to a handler and sends
 * back what it returns. A request must carry this slave's session, drawn at random for each
 * instance; one with another session is answered with the right one and not carried out, so the
 * master has to send it again. Datagrams that are too short, fail authentication or do not decode
 * are dropped without a reply.
 */
#include "comm/QbnUdpSlave.h"

#include "comm/QbNetDatagram.h"
#include "comm/UdpSocket.h"

#include <random>

namespace tarvik {

namespace {

// A master's first session is 0, so 0 is never a slave's: its first request always learns it.
std::uint32_t randomSession() {
    std::random_device source;
    // Gives 1 to 0x7FFFFFFF; the added 1 keeps 0 out.
    return std::uniform_int_distribution<std::uint32_t>(0, 0x7FFFFFFE)(source) + 1;
}

// A datagram shorter than the header and a length byte carries no request.
constexpr std::size_t shortestRequest = QbNet::Datagram::headerSize + 1;

} // namespace

QbnUdpSlave::QbnUdpSlave(std::uint16_t port, std::uint32_t password, Handler handler,
                         const std::string& bindHost)
    : m_password(password), m_session(randomSession()), m_handler(std::move(handler)) {
    auto socket = std::make_unique<UdpSocket>(port, receiveTimeoutMs, bindHost);
    // The port is read before the socket moves into m_transport, and the thread starts last
    // because serve uses these members at once.
    m_port = socket->localPort();
    m_transport = std::move(socket);
    m_thread = std::thread([this] { serve(); });
}

QbnUdpSlave::QbnUdpSlave(std::unique_ptr<DatagramTransport> transport, std::uint32_t password,
                         Handler handler)
    : m_transport(std::move(transport)), m_password(password), m_session(randomSession()),
      m_handler(std::move(handler)) {
    m_thread = std::thread([this] { serve(); });
}

// The join keeps the members alive until serve has left its loop. That can take until the current
// receive returns or a running handler ends.
QbnUdpSlave::~QbnUdpSlave() {
    stop();
    m_thread.join();
}

void QbnUdpSlave::stop() {
    m_running = false;
}

void QbnUdpSlave::serve() {
    while (m_running) {
        const std::optional<ReceivedDatagram> received = m_transport->receive();
        // A receive without a datagram leads back to the loop condition, which is how a stop gets
        // noticed on a quiet line. The second look at m_running drops a datagram that came in
        // after the stop.
        if (!received || !m_running || received->bytes.size() < shortestRequest) {
            continue;
        }
        const std::optional<QbNet::Datagram> request =
            QbNet::Datagram::decode(received->bytes, m_password);
        if (!request) {
            continue;
        }
        // The request's own sequence number goes back with the session, since the master ignores
        // answers carrying another one.
        if (request->session != m_session) {
            m_transport->sendTo(received->from,
                                QbNet::Datagram::sessionReply(request->seq, m_session));
            continue;
        }
        if (!request->authOK) {
            continue;
        }
        const std::optional<QbNet::Frame> frame = QbNet::decode(request->frame);
        if (!frame) {
            continue;
        }
        // The handler runs on this thread, so the next datagram waits until it returns. Without a
        // reply nothing is sent, and the master runs into its time-out.
        const std::optional<QbNet::Frame> reply = m_handler(*frame);
        if (reply) {
            m_transport->sendTo(received->from,
                                QbNet::Datagram::encode(request->seq, 0, request->session,
                                                        m_password, QbNet::encode(*reply)));
        }
    }
}

} // namespace tarvik
