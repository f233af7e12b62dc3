#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace tarvik::testing_support {

/// A viewer's connection to a server on loopback.
class Peer {
public:
    explicit Peer(std::uint16_t port) : Peer() { connect(port); }
    /// Not connected yet: the descriptor is taken, the connection made later.
    Peer() : m_fd(::socket(AF_INET, SOCK_STREAM, 0)) {}
    ~Peer() { ::close(m_fd); }
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    void connect(std::uint16_t port) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    }
    /// Whether the server has sent anything, or closed, by now.
    bool heard() const {
        pollfd ready{m_fd, POLLIN, 0};
        return ::poll(&ready, 1, 0) > 0;
    }

    void send(std::string_view bytes) {
        while (!bytes.empty()) {
            const ssize_t sent = ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (sent <= 0) {
                return; // the server closed early; the answer read below tells
            }
            bytes.remove_prefix(static_cast<std::size_t>(sent));
        }
    }
    /// Everything the server sends until it closes the connection (a minute as a safety net).
    std::string answer() {
        std::string got;
        for (;;) {
            pollfd ready{m_fd, POLLIN, 0};
            if (::poll(&ready, 1, 60'000) <= 0) {
                ADD_FAILURE() << "the connection stayed open";
                return got;
            }
            char chunk[4096];
            const ssize_t read = ::recv(m_fd, chunk, sizeof chunk, 0);
            if (read <= 0) {
                return got;
            }
            got.append(chunk, static_cast<std::size_t>(read));
        }
    }

private:
    int m_fd;
};

} // namespace tarvik::testing_support
