#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

namespace tarvik::testing_support {

/// A TCP server on 127.0.0.1 for the tests: each accepted connection is handed to the handler
/// on the server's thread and closed when the handler returns.
class LoopbackServer {
public:
    using Handler = std::function<void(int fd)>;

    explicit LoopbackServer(Handler handler) : m_handler(std::move(handler)) {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(m_listener, 4);
        socklen_t length = sizeof address;
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { run(); });
    }

    ~LoopbackServer() {
        m_stop = true;
        m_thread.join();
        ::close(m_listener);
    }

    std::uint16_t port() const { return m_port; }
    int accepted() const { return m_accepted; }

private:
    void run() {
        while (!m_stop) {
            pollfd waiting{m_listener, POLLIN, 0};
            if (::poll(&waiting, 1, 20) <= 0) {
                continue;
            }
            const int fd = ::accept(m_listener, nullptr, nullptr);
            if (fd < 0) {
                continue;
            }
            ++m_accepted;
            m_handler(fd);
            ::close(fd);
        }
    }

    Handler m_handler;
    int m_listener = -1;
    std::uint16_t m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_accepted{0};
    std::thread m_thread;
};

/// Exactly `count` bytes from `fd`, or none when the peer closed or stayed silent for 2 s.
inline std::optional<std::vector<std::uint8_t>> readExactly(int fd, std::size_t count) {
    std::vector<std::uint8_t> bytes(count);
    std::size_t got = 0;
    while (got < count) {
        pollfd waiting{fd, POLLIN, 0};
        if (::poll(&waiting, 1, 2000) <= 0) {
            return std::nullopt;
        }
        const ssize_t n = ::recv(fd, bytes.data() + got, count - got, 0);
        if (n <= 0) {
            return std::nullopt;
        }
        got += static_cast<std::size_t>(n);
    }
    return bytes;
}

inline void writeAll(int fd, const std::vector<std::uint8_t>& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            return;
        }
        sent += static_cast<std::size_t>(n);
    }
}

/// Waits until the peer has closed its side (or 2 s passed), so a handler can outlive a test.
inline void awaitClose(int fd) {
    std::uint8_t byte;
    pollfd waiting{fd, POLLIN, 0};
    for (int i = 0; i < 100 && ::poll(&waiting, 1, 20) >= 0; ++i) {
        if ((waiting.revents & (POLLIN | POLLHUP)) != 0 && ::recv(fd, &byte, 1, 0) <= 0) {
            return;
        }
    }
}

} // namespace tarvik::testing_support
