#pragma once

#include "comm/StreamTransport.h"

#include <cstdint>
#include <mutex>
#include <string>

namespace tarvik {

/// A connected, blocking IPv4 TCP client connection with one time-out for connect, each
/// send and each receive.
class TcpSocket : public StreamTransport {
public:
    /// Connects within `timeoutMs` or throws CommError.
    TcpSocket(const std::string& host, std::uint16_t port, int timeoutMs);
    ~TcpSocket() override;
    TcpSocket(const TcpSocket&) = delete;
    TcpSocket& operator=(const TcpSocket&) = delete;

    void send(const std::vector<std::uint8_t>& bytes) override;
    std::vector<std::uint8_t> receive(std::size_t count) override;
    /// Shuts the connection down, which also wakes a send or receive blocked in another
    /// thread; the descriptor itself is released with the object, so that no thread can ever
    /// read from a descriptor number the system has already handed to someone else.
    void close() override;

    int fd() const { return m_fd; }

private:
    int m_fd = -1;
    std::mutex m_lock;
    bool m_isClosed = false;
};

} // namespace tarvik
