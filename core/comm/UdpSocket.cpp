/*
 * Sends and receives single datagrams over one bound IPv4 UDP socket. The constructor does all the
 * setup and throws CommError when the address is not numeric or the port cannot be bound, so a
 * finished object has a bound descriptor until its destructor closes it. After that, failures come
 * back as return values: false from sendTo, no datagram from receive, 0 from localPort.
 */
#include "comm/UdpSocket.h"

#include "SystemErrorText.h"
#include "comm/CommError.h"
#include "comm/SocketAddress.h"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace tarvik {

namespace {

// Larger than the longest board-protocol datagram (15 header bytes and a 261-byte frame).
constexpr std::size_t maxDatagram = 2048;

} // namespace

UdpSocket::UdpSocket(std::uint16_t port, int timeoutMs, const std::string& bindHost)
    : m_timeout(timeoutMs) {
    sockaddr_in local;
    std::memset(&local, 0, sizeof local);
    local.sin_family = AF_INET;
    local.sin_port = htons(port);
    // Checked before the socket exists, so a bad address leaves nothing to close. Host names are
    // not looked up here.
    if (inet_pton(AF_INET, bindHost.c_str(), &local.sin_addr) != 1) {
        throw CommError::host(bindHost);
    }
    m_fd = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (m_fd < 0) {
        throw CommError::socket("socket");
    }
    // No SO_REUSEADDR: on Linux two UDP sockets sharing a port would split the datagrams
    // between them silently; a second owner of the port must fail instead.
    const timeval timeout = socketTimeout(timeoutMs);
    setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    if (bind(m_fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        // ::close may overwrite errno, so the bind error is kept first for the message.
        const int error = errno;
        ::close(m_fd);
        throw CommError::socket(bindFailureText(port, error));
    }
}

UdpSocket::~UdpSocket() {
    ::close(m_fd);
}

bool UdpSocket::sendTo(const sockaddr_in& to, const std::vector<std::uint8_t>& bytes) {
    const ssize_t sent = ::sendto(m_fd, bytes.data(), bytes.size(), 0,
                                  reinterpret_cast<const sockaddr*>(&to), sizeof to);
    // A datagram is not sent in parts, so there is no loop for a remainder as there would be on a
    // stream.
    return sent == static_cast<ssize_t>(bytes.size());
}

std::optional<ReceivedDatagram> UdpSocket::receive() {
    ReceivedDatagram datagram;
    // recvfrom cuts off what does not fit, so the buffer starts at full size and shrinks to the
    // received length below.
    datagram.bytes.resize(maxDatagram);
    socklen_t length = sizeof datagram.from;
    const ssize_t got = ::recvfrom(m_fd, datagram.bytes.data(), datagram.bytes.size(), 0,
                                   reinterpret_cast<sockaddr*>(&datagram.from), &length);
    // A time-out and a socket error both end here. An empty datagram gives 0 and is returned with
    // no bytes.
    if (got < 0) {
        return std::nullopt;
    }
    datagram.bytes.resize(static_cast<std::size_t>(got));
    return datagram;
}

std::string UdpSocket::bindFailureText(std::uint16_t port, int error) {
    const std::string name = "port " + std::to_string(port);
    switch (error) {
    case EADDRINUSE:
        return name + " je obsazený jiným programem – zvol jiný, od 1024 výš";
    case EACCES:
        return name + " smí otevřít jen správce počítače (porty pod 1024 jsou vyhrazené) – " +
               "zvol port od 1024 výš";
    default:
        break;
    }
    return name + " nejde otevřít (" + systemErrorText(error) + ")";
}

std::uint16_t UdpSocket::localPort() const {
    sockaddr_in local;
    // getsockname takes the buffer size from length, so it must be set before the call.
    socklen_t length = sizeof local;
    if (getsockname(m_fd, reinterpret_cast<sockaddr*>(&local), &length) != 0) {
        return 0;
    }
    return ntohs(local.sin_port);
}

} // namespace tarvik
