#pragma once

#include "comm/DatagramTransport.h"
#include "comm/QbNetFrame.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace tarvik {

/// The slave side of the board protocol over UDP, for a board emulated on this computer: owns
/// the socket and one receive thread, handles session, authentication and scrambling, and
/// hands each valid request frame to the owner's handler.
class QbnUdpSlave {
public:
    /// Answers one request on the receive thread; none sends no answer.
    using Handler = std::function<std::optional<QbNet::Frame>(const QbNet::Frame&)>;

    /// Binds `port` on `bindHost` (this computer only, unless the caller asks for another
    /// address) and starts serving; throws CommError ("port N je obsazený" when it is taken).
    QbnUdpSlave(std::uint16_t port, std::uint32_t password, Handler handler,
                const std::string& bindHost = "127.0.0.1");
    /// Serves over a transport the caller made (a test hands in its own).
    QbnUdpSlave(std::unique_ptr<DatagramTransport> transport, std::uint32_t password,
                Handler handler);
    /// Stops and waits for the receive thread.
    ~QbnUdpSlave();
    QbnUdpSlave(const QbnUdpSlave&) = delete;
    QbnUdpSlave& operator=(const QbnUdpSlave&) = delete;

    /// Ends serving within one receive time-out; a stopped slave is not restarted.
    void stop();
    bool isRunning() const { return m_running; }
    /// Random in 1 to 0x7FFFFFFF, fixed for the slave's life.
    std::uint32_t session() const { return m_session; }
    /// The bound port (the system's choice when 0 was asked); 0 over a foreign transport.
    std::uint16_t port() const { return m_port; }

    /// The receive time-out, which bounds how long stopping takes.
    static constexpr int receiveTimeoutMs = 200;

private:
    void serve();

    std::unique_ptr<DatagramTransport> m_transport;
    std::uint32_t m_password;
    std::uint32_t m_session;
    std::uint16_t m_port = 0;
    Handler m_handler;
    std::atomic<bool> m_running{true};
    std::thread m_thread;
};

} // namespace tarvik
