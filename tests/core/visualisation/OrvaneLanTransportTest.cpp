#include "visualisation/OrvaneLanTransport.h"

#include "visualisation/OrvaneLanRoute.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <vector>

namespace tarvik {
namespace {

/// A viewer's connection to the transport on loopback.
class Peer {
public:
    explicit Peer(std::uint16_t port) : m_fd(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    }
    ~Peer() { ::close(m_fd); }
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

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

/// A transport on loopback whose requests are routed to a viewer table of the test; answers
/// come at once unless the test holds them.
class OrvaneLanTransportTest : public ::testing::Test {
protected:
    std::unique_ptr<OrvaneLanTransport>
    start(bool hold = false,
          std::chrono::milliseconds timeout = OrvaneLanTransport::defaultTimeout) {
        return std::make_unique<OrvaneLanTransport>(
            [this, hold](OrvaneLanRequest request, OrvaneLanTransport::Reply reply) {
                const std::lock_guard<std::mutex> guard(m_lock);
                m_requests.push_back(request);
                std::string answer = OrvaneLanRoute::route(request, m_viewers, std::nullopt, 0);
                if (hold) {
                    m_held.push_back([reply, answer] { reply(answer); });
                } else {
                    reply(answer);
                }
            },
            "127.0.0.1", timeout);
    }
    std::vector<OrvaneLanRequest> requests() {
        const std::lock_guard<std::mutex> guard(m_lock);
        return m_requests;
    }
    void releaseHeld() {
        std::vector<std::function<void()>> held;
        {
            const std::lock_guard<std::mutex> guard(m_lock);
            held.swap(m_held);
        }
        for (const auto& answer : held) {
            answer();
        }
    }

    static std::string notFound() {
        return OrvaneLanRoute::respond("404 Not Found", "text/plain", "Nenalezeno");
    }

    std::mutex m_lock;
    std::vector<OrvaneLanRequest> m_requests;
    std::vector<std::function<void()>> m_held;
    OrvaneLanViewers m_viewers{[](const std::string&, std::int64_t after, double) {
                                   return OrvaneLanViewers::Poll{after + 1, {R"({"t":"values"})"}};
                               },
                               [](const std::string&, std::string_view, double) {}};
};

TEST_F(OrvaneLanTransportTest, SplitHeadsAndLateBodiesAreAnsweredOnceComplete) {
    const auto transport = start();
    ASSERT_NE(transport->port(), 0) << "bound before the constructor returns";
    Peer peer(transport->port());
    peer.send("POST /se");
    peer.send("nd?c=ab HTTP/1.1\r\nContent-");
    peer.send("Length: 7\r\n\r");
    peer.send("\n{\"t\":");
    peer.send("1}");
    EXPECT_EQ(peer.answer(), OrvaneLanRoute::respond("204 No Content", "text/plain", ""));
    ASSERT_EQ(requests().size(), 1u);
    EXPECT_EQ(requests()[0].body, "{\"t\":1}");
}

TEST_F(OrvaneLanTransportTest, TooLongADeclaredBodyIsRefusedAtOnce) {
    const auto transport = start();
    Peer peer(transport->port());
    peer.send("POST /send?c=ab HTTP/1.1\r\nContent-Length: 300001\r\n\r\n");
    EXPECT_EQ(peer.answer(), notFound());
}

TEST_F(OrvaneLanTransportTest, TooManyBytesWithoutAHeadCloseUnanswered) {
    const auto transport = start();
    Peer peer(transport->port());
    peer.send("GET /" + std::string(OrvaneLanRequest::maxBytes + 1 - 5, 'a'));
    EXPECT_EQ(peer.answer(), "");
    EXPECT_TRUE(requests().empty());
}

TEST_F(OrvaneLanTransportTest, APollIsAnsweredWhileStalledPeersWait) {
    const auto transport = start();
    std::vector<std::unique_ptr<Peer>> stalled;
    for (int i = 0; i < 10; ++i) {
        stalled.push_back(std::make_unique<Peer>(transport->port()));
        stalled.back()->send("GET /poll?c=ab HTTP/1.1\r\nHost");
    }
    Peer viewer(transport->port());
    viewer.send("GET /poll?c=abcd&n=4 HTTP/1.1\r\n\r\n");
    EXPECT_EQ(viewer.answer(), OrvaneLanRoute::respond("200 OK", "application/json",
                                                       R"({"seq":5,"messages":[{"t":"values"}]})"));
}

TEST_F(OrvaneLanTransportTest, AStalledPeerIsClosedAfterTheTimeOut) {
    const auto transport = start(false, std::chrono::milliseconds(50));
    Peer peer(transport->port());
    peer.send("GET / HTTP/1.1\r\n");
    EXPECT_EQ(peer.answer(), "") << "closed without an answer";
}

TEST_F(OrvaneLanTransportTest, AnAnswerMadeLaterStillReachesItsPeerOrNobody) {
    auto transport = start(true);
    {
        Peer peer(transport->port());
        peer.send("GET /poll?c=ab HTTP/1.1\r\n\r\n");
        while (requests().empty()) {
            std::this_thread::yield();
        }
        releaseHeld();
        EXPECT_EQ(peer.answer(),
                  OrvaneLanRoute::respond("200 OK", "application/json",
                                          R"({"seq":1,"messages":[{"t":"values"}]})"));
    }
    Peer late(transport->port());
    late.send("GET /poll?c=ab HTTP/1.1\r\n\r\n");
    while (requests().size() < 2) {
        std::this_thread::yield();
    }
    transport.reset();
    releaseHeld(); // the transport is gone: the answer goes nowhere
    EXPECT_EQ(late.answer(), "");
}

} // namespace
} // namespace tarvik
