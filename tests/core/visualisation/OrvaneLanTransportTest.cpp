#include "visualisation/OrvaneLanTransport.h"

#include "LoopbackPeer.h"
#include "visualisation/OrvaneLanRoute.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <vector>

namespace tarvik {
namespace {

using testing_support::Peer;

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
