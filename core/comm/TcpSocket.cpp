/*
 * Connects to a host over IPv4 and moves exact byte counts through the connection, turning
 * failures into CommError with Czech texts. The constructor resolves the host, connects without
 * blocking so that poll can limit the wait, then puts the descriptor back into its earlier mode
 * with time-outs set; send and receive loop on it until all bytes are through. close only shuts
 * the connection down, once, under the lock, and the destructor calls it before it releases the
 * descriptor.
 */
#include "comm/TcpSocket.h"

#include "comm/CommError.h"
#include "comm/SocketAddress.h"

#include <fcntl.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace tarvik {

namespace {

const char* const peerClosed = "protistrana ukončila spojení";

std::string connectFailure(int error) {
    return error == ECONNREFUSED ? " odmítl spojení" : " není dostupný";
}

} // namespace

TcpSocket::TcpSocket(const std::string& host, std::uint16_t port, int timeoutMs) {
    const std::optional<sockaddr_in> address = resolveAddress(host, port);
    if (!address) {
        throw CommError::host(host);
    }
    const int fd = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (fd < 0) {
        throw CommError::socket("socket");
    }
    const std::string place = host + ":" + std::to_string(port);
    // The destructor does not run when the constructor throws, so a failure after socket() has to
    // release fd here.
    const auto fail = [&](const std::string& suffix) {
        ::close(fd);
        return CommError::socket(place + suffix);
    };
    const int flags = fcntl(fd, F_GETFL, 0);
    fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0) {
        if (errno != EINPROGRESS) {
            // The argument is evaluated before fail calls ::close, which could change errno.
            throw fail(connectFailure(errno));
        }
        pollfd waiting{fd, POLLOUT, 0};
        if (poll(&waiting, 1, timeoutMs) <= 0) {
            throw fail(" neodpovídá");
        }
        int error = 0;
        socklen_t length = sizeof error;
        // poll also reports a refused connection as ready; SO_ERROR tells how the connect ended.
        getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length);
        if (error != 0) {
            throw fail(connectFailure(error));
        }
    }
    fcntl(fd, F_SETFL, flags);
    const timeval timeout = socketTimeout(timeoutMs);
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    m_fd = fd;
}

TcpSocket::~TcpSocket() {
    close();
    ::close(m_fd);
}

void TcpSocket::send(const std::vector<std::uint8_t>& bytes) {
    std::size_t offset = 0;
    // One call may take only part of the bytes, so the loop goes on from offset; an empty vector
    // sends nothing.
    while (offset < bytes.size()) {
        // MSG_NOSIGNAL: a peer that went away gives an error here, never SIGPIPE.
        const ssize_t sent =
            ::send(m_fd, bytes.data() + offset, bytes.size() - offset, MSG_NOSIGNAL);
        if (sent <= 0) {
            throw CommError::socket(peerClosed);
        }
        offset += static_cast<std::size_t>(sent);
    }
}

std::vector<std::uint8_t> TcpSocket::receive(std::size_t count) {
    std::vector<std::uint8_t> bytes(count);
    std::size_t offset = 0;
    while (offset < count) {
        const ssize_t got = ::recv(m_fd, bytes.data() + offset, count - offset, 0);
        // A result of 0 means the peer ended its side. Bytes already received for this count are
        // then dropped with the exception.
        if (got == 0 || (got < 0 && (errno == ECONNRESET || errno == EPIPE))) {
            throw CommError::socket(peerClosed);
        }
        if (got < 0) {
            throw CommError::socket("odpověď nepřišla včas");
        }
        offset += static_cast<std::size_t>(got);
    }
    return bytes;
}

void TcpSocket::close() {
    const std::lock_guard<std::mutex> guard(m_lock);
    // The flag makes a repeated call do nothing, such as the destructor's after an explicit close.
    if (!m_isClosed) {
        m_isClosed = true;
        ::shutdown(m_fd, SHUT_RDWR);
    }
}

} // namespace tarvik
