/*
 * Drives OrvaneLanTransport over real loopback connections: split, oversized and stalled requests,
 * answers given late, the limit on connections and a lack of file descriptors. The transport hands
 * each complete request to the fixture's handler, which records it and routes it to a small viewer
 * table. Its answer goes back at once, or is held until the test releases it. The handler works
 * while the test's own thread is busy or waiting, so everything both touch is kept under one lock.
 */
#include "visualisation/OrvaneLanTransport.h"

#include "LoopbackPeer.h"
#include "core/support/Eventually.h"
#include "visualisation/OrvaneLanRoute.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <vector>

namespace tarvik {
namespace {

using testing_support::eventually;
using testing_support::Peer;

/// A transport on loopback whose requests are routed to a viewer table of the test; answers
/// come at once unless the test holds them.
class OrvaneLanTransportTest : public ::testing::Test {
protected:
    // Static, because start() uses it as a default argument, where a member of the object could
    // not be called.
    static OrvaneLanTransport::Options loopback() {
        OrvaneLanTransport::Options options;
        options.address = "127.0.0.1";
        return options;
    }
    // Leaving the port alone lets the tests ask the transport for the one it got. With hold set,
    // answers are stored until releaseHeld() instead of being sent.
    std::unique_ptr<OrvaneLanTransport> start(bool hold = false,
                                              OrvaneLanTransport::Options options = loopback()) {
        return std::make_unique<OrvaneLanTransport>(
            [this, hold](OrvaneLanRequest request, OrvaneLanTransport::Reply reply) {
                // The lock covers recording, routing and holding in one piece, so a test that sees
                // a request in the list can rely on its held answer being there too.
                const std::lock_guard<std::mutex> guard(m_lock);
                m_requests.push_back(request);
                std::string answer = OrvaneLanRoute::route(request, m_viewers, std::nullopt, 0);
                if (hold) {
                    // Reply and answer are copied, so they can be used after this handler has
                    // returned, and even after the transport has been destroyed.
                    m_held.push_back([reply, answer] { reply(answer); });
                } else {
                    reply(answer);
                }
            },
            std::move(options));
    }
    // Returns a copy made under the lock, so the test can look through it while further requests
    // arrive.
    std::vector<OrvaneLanRequest> requests() {
        const std::lock_guard<std::mutex> guard(m_lock);
        return m_requests;
    }
    // The held answers are swapped out under the lock but sent after it is released. The mutex is
    // not recursive, so a reply that led back into the handler on this thread would otherwise
    // block for ever.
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

    // The handler uses these members through the fixture. Each test keeps its transport in a local
    // variable, which is destroyed before them, so no request can arrive when they are gone.
    std::mutex m_lock;
    std::vector<OrvaneLanRequest> m_requests;
    std::vector<std::function<void()>> m_held;
    // The sequence number of the answer is one above the viewer's own: n=4 gets 5, and a poll
    // without n counts as 0 and gets 1.
    OrvaneLanViewers m_viewers{[](const std::string&, std::int64_t after, double) {
                                   return OrvaneLanViewers::Poll{after + 1, {R"({"t":"values"})"}};
                               },
                               [](const std::string&, std::string_view, double) {}};
};

TEST_F(OrvaneLanTransportTest, SplitHeadsAndLateBodiesAreAnsweredOnceComplete) {
    const auto transport = start();
    ASSERT_NE(transport->port(), 0) << "bound before the constructor returns";
    Peer peer(transport->port());
    // The pieces break in the path, in a header name, inside the blank line and inside the body,
    // so the reader must join them before it looks for any of these. The body {"t":1} has the 7
    // bytes declared.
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
    // No byte of the body is sent. The declared length alone, one over the limit, must bring the
    // answer, or the peer would wait for the timeout.
    peer.send("POST /send?c=ab HTTP/1.1\r\nContent-Length: 300001\r\n\r\n");
    EXPECT_EQ(peer.answer(), notFound());
}

TEST_F(OrvaneLanTransportTest, TooManyBytesWithoutAHeadCloseUnanswered) {
    const auto transport = start();
    Peer peer(transport->port());
    // "GET /" has 5 bytes, so the total is exactly one byte over the limit, and no blank line ever
    // ends the head.
    peer.send("GET /" + std::string(OrvaneLanRequest::maxBytes + 1 - 5, 'a'));
    EXPECT_EQ(peer.answer(), "");
    EXPECT_TRUE(requests().empty());
}

TEST_F(OrvaneLanTransportTest, APollIsAnsweredWhileStalledPeersWait) {
    const auto transport = start();
    std::vector<std::unique_ptr<Peer>> stalled;
    // Ten peers stop in the middle of a header and stay connected. If the transport read one
    // connection at a time, the viewer below would wait behind them.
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
    OrvaneLanTransport::Options options = loopback();
    options.timeout = std::chrono::milliseconds(50);
    const auto transport = start(false, options);
    Peer peer(transport->port());
    // The line ends but the blank line does not follow, so the head stays unfinished until the 50
    // ms are over.
    peer.send("GET / HTTP/1.1\r\n");
    EXPECT_EQ(peer.answer(), "") << "closed without an answer";
}

TEST_F(OrvaneLanTransportTest, AnAnswerMadeLaterStillReachesItsPeerOrNobody) {
    auto transport = start(true);
    {
        Peer peer(transport->port());
        peer.send("GET /poll?c=ab HTTP/1.1\r\n\r\n");
        // Waits for the handler before releasing. The request and its held answer are stored under
        // the same lock, so once the request is seen, releaseHeld() finds the answer.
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
    // The first request is still in the list, so the second one makes it two.
    while (requests().size() < 2) {
        std::this_thread::yield();
    }
    // The order matters: the answer is still held when the transport goes, and it is released only
    // afterwards.
    transport.reset();
    releaseHeld(); // the transport is gone: the answer goes nowhere
    EXPECT_EQ(late.answer(), "");
}

TEST_F(OrvaneLanTransportTest, AtTheLimitFurtherPeersWaitInTheQueueUntilAConnectionCloses) {
    OrvaneLanTransport::Options options = loopback();
    options.maxConnections = 3;
    // With an hour to wait, no place becomes free through the timeout; only the test's own steps
    // close a connection.
    options.timeout = std::chrono::hours(1);
    const auto transport = start(false, options);
    std::vector<std::unique_ptr<Peer>> idle;
    // Five peers come for three places. The last two can connect and send all the same, as the
    // system completes connections in the listening queue before the program accepts them.
    for (int i = 0; i < 5; ++i) {
        idle.push_back(std::make_unique<Peer>(transport->port()));
        idle.back()->send("GET /x HTTP/1.1\r\n");
    }
    // Accepting runs beside the test, so it first waits for three connections and then checks that
    // there are no more.
    ASSERT_TRUE(eventually([&] { return transport->openConnections() >= 3; }));
    EXPECT_EQ(transport->openConnections(), 3u);
    Peer viewer(transport->port());
    viewer.send("GET /poll?c=abcd&n=4 HTTP/1.1\r\n\r\n");
    // The first idle peer finishes its request: its place goes to the next in the queue.
    idle[0]->send("\r\n");
    // The answer closes the connection and frees one place, which the fourth idle peer takes.
    EXPECT_EQ(idle[0]->answer(), notFound());
    EXPECT_FALSE(viewer.heard()) << "two idle peers are still before it in the queue";
    EXPECT_LE(transport->openConnections(), 3u);
    // Two more places are needed: one for the fifth idle peer, which is ahead in the queue, and
    // one for the viewer.
    idle[1].reset();
    idle[2].reset();
    EXPECT_EQ(viewer.answer(), OrvaneLanRoute::respond("200 OK", "application/json",
                                                       R"({"seq":5,"messages":[{"t":"values"}]})"));
    // Five idle peers and the viewer make six accepts; waiting at the limit adds none.
    EXPECT_EQ(transport->acceptsFinished(), 6u);
}

TEST(OrvaneLanTransportLimitTest, TheDefaultLimitLeavesHalfTheDescriptorsToTheProgram) {
    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &before), 0);
    rlimit lowered = before;
    // Only the soft limit is lowered, as it can be raised again without special rights while the
    // hard limit stays. A smaller limit already in force is kept.
    lowered.rlim_cur = std::min<rlim_t>(before.rlim_cur, 1024);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
    OrvaneLanTransport::Options options;
    options.address = "127.0.0.1";
    // A temporary transport with no maximum set in its options shows the default, and it is gone
    // again before the limit is restored.
    const std::size_t limit =
        OrvaneLanTransport([](OrvaneLanRequest, OrvaneLanTransport::Reply) {}, options)
            .maxConnections();
    // Restored before the result is checked, so a wrong value does not leave the lowered limit to
    // later tests. With 1024 descriptors the expected maximum is 512.
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &before), 0);
    EXPECT_EQ(limit, lowered.rlim_cur / 2);
}

/// Takes every descriptor the process may still open, and gives them back at its end.
class DescriptorsUsedUp {
public:
    DescriptorsUsedUp() {
        ::getrlimit(RLIMIT_NOFILE, &m_before);
        rlimit lowered = m_before;
        // At most 1024 keeps the loop below short where the system allows a process very many
        // descriptors.
        lowered.rlim_cur = std::min<rlim_t>(m_before.rlim_cur, 1024);
        ::setrlimit(RLIMIT_NOFILE, &lowered);
        const int any = ::open("/dev/null", O_RDONLY);
        m_taken.push_back(any);
        // Each dup takes the lowest free number, so gaps are filled as well, until it returns -1
        // because none is left.
        for (int fd = ::dup(any); fd >= 0; fd = ::dup(any)) {
            m_taken.push_back(fd);
        }
    }
    ~DescriptorsUsedUp() {
        for (const int fd : m_taken) {
            ::close(fd);
        }
        ::setrlimit(RLIMIT_NOFILE, &m_before);
    }
    // A copy would close the same descriptors a second time, when the numbers may already belong
    // to other files.
    DescriptorsUsedUp(const DescriptorsUsedUp&) = delete;
    DescriptorsUsedUp& operator=(const DescriptorsUsedUp&) = delete;

private:
    rlimit m_before{};
    std::vector<int> m_taken;
};

TEST_F(OrvaneLanTransportTest, WithoutDescriptorsAcceptingRestsInsteadOfRetryingAtOnce) {
    OrvaneLanTransport::Options options = loopback();
    options.acceptPause = std::chrono::hours(1); // only a closing connection ends the rest
    options.timeout = std::chrono::hours(1);
    const auto transport = start(false, options);
    Peer holding(transport->port());
    holding.send("GET /x HTTP/1.1\r\n");
    // The first accept must be over before the descriptors run out, or it could be the one that
    // fails.
    ASSERT_TRUE(eventually([&] { return transport->openConnections() == 1; }));
    // Test and transport are one process and share its descriptors, so a socket opened later would
    // fail on the test's side instead.
    Peer viewer; // its descriptor is taken before they run out
    {
        const DescriptorsUsedUp full;
        // Connecting still works, because the system completes it in the listening queue; only the
        // accept needs a new descriptor.
        viewer.connect(transport->port());
        // Failed accepts count too: the first peer's makes one, and the failed one for the viewer
        // makes two.
        ASSERT_TRUE(eventually([&] { return transport->acceptsFinished() >= 2; }))
            << "the accept fails for want of a descriptor";
    }
    // The descriptors are free again, but accepting rests until the held connection closes.
    holding.send("\r\n");
    // This answer closes the held connection, which is what ends the rest. With the pause and the
    // timeout at an hour each, the viewer would otherwise not be accepted in time.
    EXPECT_EQ(holding.answer(), notFound());
    viewer.send("GET /poll?c=abcd&n=4 HTTP/1.1\r\n\r\n");
    EXPECT_EQ(viewer.answer(), OrvaneLanRoute::respond("200 OK", "application/json",
                                                       R"({"seq":5,"messages":[{"t":"values"}]})"));
    EXPECT_EQ(transport->acceptsFinished(), 3u)
        << "one accept for each peer and one that failed, not one after another";
}

} // namespace
} // namespace tarvik
