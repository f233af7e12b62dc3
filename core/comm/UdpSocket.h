#pragma once

#include "comm/DatagramTransport.h"

#include <cstdint>
#include <string>

namespace tarvik {

/// A bound IPv4 UDP socket with a receive time-out; closed when released.
class UdpSocket : public DatagramTransport {
public:
    /// Binds to `port` (0: the system chooses) on `bindHost`, a dotted-decimal address
    /// ("0.0.0.0" for all local addresses). Throws CommError.
    UdpSocket(std::uint16_t port, int timeoutMs, const std::string& bindHost = "0.0.0.0");
    ~UdpSocket() override;
    UdpSocket(const UdpSocket&) = delete;
    UdpSocket& operator=(const UdpSocket&) = delete;

    bool sendTo(const sockaddr_in& to, const std::vector<std::uint8_t>& bytes) override;
    std::optional<ReceivedDatagram> receive() override;
    std::chrono::milliseconds receiveTimeout() const override { return m_timeout; }

    int fd() const { return m_fd; }
    /// The port the socket is bound to, also when the system chose it.
    std::uint16_t localPort() const;

    /// Why binding `port` failed with that errno, in Czech: a port another program holds and a
    /// port reserved for the administrator (below 1024 on Linux) read apart, both pointing to the
    /// ports from 1024 on.
    static std::string bindFailureText(std::uint16_t port, int error);

private:
    int m_fd;
    std::chrono::milliseconds m_timeout;
};

} // namespace tarvik
