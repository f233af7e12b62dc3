/*
 * Runs `CurlTransport` against real servers on the local machine and checks progress reports,
 * stopping, failure kinds, the size limit and exceptions from a listener. `LocalServer` provides
 * bodies that are slow, endless or huge and counts the bytes it managed to send, which lets a test
 * see from the other end whether a transfer was really cut short. The server works on threads of
 * its own, while `perform` blocks its caller until the transfer has ended. `TarvikIDTestService`
 * supplies the TLS, closed port and cut body cases.
 */
#include "service/CurlTransport.h"
#include "support/TarvikIDTestService.h"

#include <httplib.h>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace tarvik {
namespace {

using namespace std::chrono_literals;

constexpr std::size_t kChunk = 4096;

/// A server on 127.0.0.1 that sends its bodies slowly or without end and counts what it sent.
class LocalServer {
public:
    // Routes are registered before the server starts. Binding happens here and not on the new
    // thread, so `m_port` is set before `get` can use it, and a port picked by the system avoids
    // clashes between parallel runs. The final loop waits until the server accepts requests;
    // without it a test could connect or stop the server too early.
    LocalServer() {
        // Eight chunks with a pause after each, then the end.
        m_http.Get("/trickle", [](const httplib::Request&, httplib::Response& response) {
            response.set_chunked_content_provider("text/plain",
                                                  [](std::size_t offset, httplib::DataSink& sink) {
                                                      // `offset` is the number of body bytes written so
                                                      // far, so the body ends at 8 * 4096 = 32768 bytes.
                                                      if (offset >= 8 * kChunk) {
                                                          sink.done();
                                                          return true;
                                                      }
                                                      const std::string chunk(kChunk, 'x');
                                                      sink.write(chunk.data(), chunk.size());
                                                      // The pause spreads the body over time. Sent in one
                                                      // go, it could arrive before the client had reported
                                                      // any intermediate progress.
                                                      std::this_thread::sleep_for(20ms);
                                                      return true;
                                                  });
        });
        // Chunks until the client goes away.
        m_http.Get("/endless", [this](const httplib::Request&, httplib::Response& response) {
            response.set_chunked_content_provider(
                "text/plain",
                [this](std::size_t, httplib::DataSink& sink) { return sendChunk(sink, 5ms); });
        });
        // Announces far more than any limit and sends it as fast as the client takes it.
        m_http.Get("/announced", [this](const httplib::Request&, httplib::Response& response) {
            // Passing a length makes the server announce 268435456 bytes up front. That is exactly
            // 4096 pieces of 65536 bytes, so the pieces never overrun the announced length.
            response.set_content_provider(
                hugeBody, "text/plain", [this](std::size_t, std::size_t, httplib::DataSink& sink) {
                    return sendChunk(sink, 0ms);
                });
        });
        // The same without a length.
        m_http.Get("/unannounced", [this](const httplib::Request&, httplib::Response& response) {
            response.set_chunked_content_provider(
                "text/plain", [this](std::size_t offset, httplib::DataSink& sink) {
                    if (offset >= hugeBody) {
                        sink.done();
                        return true;
                    }
                    return sendChunk(sink, 0ms);
                });
        });
        // Takes the request and never answers, until the test ends.
        m_http.Get("/silent", [this](const httplib::Request&, httplib::Response& response) {
            std::unique_lock lock(m_lock);
            // The predicate guards against spurious wake-ups and also covers a request that
            // arrives after the destructor has set the flag.
            m_released.wait(lock, [this] { return m_ending; });
            response.set_content("late", "text/plain");
        });
        m_http.Post("/upload", [](const httplib::Request& request, httplib::Response& response) {
            // Answers with the number of bytes received, so the client can tell that its whole
            // body arrived.
            response.set_content(std::to_string(request.body.size()), "text/plain");
        });
        m_port = m_http.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_http.listen_after_bind(); });
        while (!m_http.is_running()) {
            std::this_thread::sleep_for(1ms);
        }
    }
    ~LocalServer() {
        {
            // The flag is set under the lock so that the notification can't fall between the check
            // of the predicate and the start of the wait. Waiting handlers must be released before
            // the server is stopped and joined, because a handler stuck in `/silent` would keep
            // the server thread from finishing.
            std::lock_guard lock(m_lock);
            m_ending = true;
        }
        m_released.notify_all();
        m_http.stop();
        m_thread.join();
    }

    HttpRequest get(const std::string& path) const {
        HttpRequest request;
        request.url = "http://127.0.0.1:" + std::to_string(m_port) + path;
        return request;
    }
    // Counts the routes that use `sendChunk`; `/trickle` and the fixed answers do not add to it.
    std::size_t sent() const { return m_sent; }
    /// Waits until the server has sent at least that much, or gives up after a minute.
    bool waitForSent(std::size_t bytes) const {
        // 12000 rounds of 5 ms make the minute. The counter is read once more afterwards, so bytes
        // that arrive during the last pause still count.
        for (int i = 0; i < 12'000 && m_sent < bytes; ++i) {
            std::this_thread::sleep_for(5ms);
        }
        return m_sent >= bytes;
    }

    static constexpr std::size_t hugeBody = std::size_t(256) * 1024 * 1024;

private:
    // Returning false ends the body, which is how the endless routes finish once the client has
    // closed. Bytes are counted after a successful write, so the total includes data still held in
    // socket buffers that the client may never have read.
    bool sendChunk(httplib::DataSink& sink, std::chrono::milliseconds pause) {
        const std::string chunk(kChunk * 16, 'y');
        if (!sink.write(chunk.data(), chunk.size())) {
            return false;
        }
        m_sent += chunk.size();
        std::this_thread::sleep_for(pause);
        return true;
    }

    httplib::Server m_http;
    int m_port = 0;
    std::thread m_thread;
    // Written by the server's threads and read by the test thread without the lock, hence atomic.
    std::atomic<std::size_t> m_sent{0};
    std::mutex m_lock;
    std::condition_variable m_released;
    // Guarded by `m_lock`, and set once when the server is being destroyed.
    bool m_ending = false;
};

/// Gives up soon: for a server that never answers, so the time-out is the only way out.
CurlTransport quick() {
    return CurlTransport({.connect = 1s, .idle = 1s, .transfer = 500ms});
}

TEST(CurlTransportTest, ReportsRisingProgressOnTheCallingThread) {
    LocalServer server;
    std::vector<TransferProgress> seen;
    std::vector<std::thread::id> threads;
    HttpRequest request = server.get("/trickle");
    // Appends to plain vectors without a lock. That is fine as long as the callback runs on the
    // thread that called `perform`, which the thread ids confirm at the end.
    request.progress = [&](const TransferProgress& now) {
        seen.push_back(now);
        threads.push_back(std::this_thread::get_id());
    };
    const HttpResult result = CurlTransport().perform(request, {});
    ASSERT_TRUE(result);
    ASSERT_EQ(result->body.size(), 8 * kChunk);

    ASSERT_FALSE(seen.empty());
    std::size_t between = 0;
    for (std::size_t i = 0; i < seen.size(); ++i) {
        if (i > 0) {
            EXPECT_GE(seen[i].downloaded, seen[i - 1].downloaded);
            EXPECT_NE(seen[i], seen[i - 1]) << "only changes are reported";
        }
        EXPECT_EQ(seen[i].downloadTotal, 0) << "a chunked body has no known total";
        // Adds 1 for each report strictly between nothing and the full 32768 bytes. A transport
        // that reported just the start and the end would leave the sum at 0.
        between += seen[i].downloaded > 0 && seen[i].downloaded < std::int64_t(8 * kChunk);
    }
    EXPECT_GE(between, 3U) << "the body is reported while it arrives, not only at its end";
    EXPECT_EQ(seen.back().downloaded, std::int64_t(8 * kChunk));
    for (const auto id : threads) {
        EXPECT_EQ(id, std::this_thread::get_id());
    }
}

TEST(CurlTransportTest, ReportsTheUploadAgainstItsTotal) {
    LocalServer server;
    const std::int64_t size = 3 * 1024 * 1024;
    TransferProgress last;
    // `get` is used for the address alone; the method and the body are replaced below.
    HttpRequest request = server.get("/upload");
    request.method = "POST";
    request.body = std::string(std::size_t(size), 'u');
    request.progress = [&](const TransferProgress& now) { last = now; };
    const HttpResult result = CurlTransport().perform(request, {});
    ASSERT_TRUE(result);
    EXPECT_EQ(result->body, std::to_string(size));
    EXPECT_EQ(last.uploaded, size);
    EXPECT_EQ(last.uploadTotal, size);
    // The answer is the text 3145728, so the last report must show 7 downloaded bytes next to the
    // finished upload. Both directions share one progress record.
    EXPECT_EQ(last.downloaded, std::int64_t(result->body.size()));
}

TEST(CurlTransportTest, AStopRequestEndsATransferUnderWay) {
    LocalServer server;
    std::stop_source source;
    std::optional<HttpResult> result;
    std::thread worker(
        [&] { result = CurlTransport().perform(server.get("/endless"), source.get_token()); });
    // Waits for 262144 bytes, four pieces of the server, so the stop request meets a running
    // transfer and not one that is still connecting.
    ASSERT_TRUE(server.waitForSent(4 * kChunk * 16));
    source.request_stop();
    worker.join();
    // `result` is written by the worker and read after `join`, which orders the two accesses. The
    // check asks for a returned result that itself holds no answer.
    ASSERT_TRUE(result && !*result);
    EXPECT_EQ(result->failure(), TransferFailure::stopped);

    // Already stopped: nothing is sent.
    EXPECT_EQ(CurlTransport().perform(server.get("/trickle"), source.get_token()).failure(),
              TransferFailure::stopped);
}

HttpRequest at(const std::string& url) {
    HttpRequest request;
    request.url = url;
    return request;
}

TEST(CurlTransportTest, NamesWhyNoAnswerCame) {
    LocalServer server;
    test::TarvikIDTestService https(test::TarvikIDTestService::Options{.https = true});
    test::TarvikIDTestService cutting;
    // The 4002-byte body is cut while being sent. The status is 200, so the transport has to
    // notice the incomplete body and not rely on the status.
    cutting.scriptNext({.status = 200, .body = std::string(4000, ' ') + "{}", .cutBody = true});
    struct Case {
        const char* what;
        HttpRequest request;
        TransferFailure failure;
    } const cases[] = {
        {"a closed port",
         at("http://127.0.0.1:" + std::to_string(test::TarvikIDTestService::closedPort()) + "/"),
         TransferFailure::noConnection},
        {"a server that never answers", server.get("/silent"), TransferFailure::timedOut},
        {"no address", HttpRequest{}, TransferFailure::invalidRequest},
        {"a scheme other than http", at("file:///etc/hostname"), TransferFailure::invalidRequest},
        {"a certificate nobody vouches for", at(https.baseURL() + "v1/config"),
         TransferFailure::tls},
        {"a body cut off", at(cutting.baseURL() + "v1/config"), TransferFailure::cutOff},
    };
    for (const Case& c : cases) {
        // Only the silent server waits for the time-out; the others fail on their own, however
        // long a busy machine takes for the handshake or the cut body.
        const CurlTransport transport =
            c.failure == TransferFailure::timedOut ? quick() : CurlTransport();
        const HttpResult result = transport.perform(c.request, {});
        ASSERT_FALSE(result) << c.what;
        EXPECT_EQ(result.failure(), c.failure) << c.what;
    }
}

TEST(CurlTransportTest, EndsAnAnswerThatGrowsTooLargeWithoutTakingItAll) {
    // With a length the transport can refuse early, and without one it has to count while
    // receiving; both must end as `tooLarge`. A new server per path starts its counter at zero.
    for (const char* path : {"/announced", "/unannounced"}) {
        LocalServer server;
        HttpRequest request = server.get(path);
        request.maxResponseBytes = 1024 * 1024;
        const HttpResult result = CurlTransport().perform(request, {});
        ASSERT_FALSE(result) << path;
        EXPECT_EQ(result.failure(), TransferFailure::tooLarge) << path;
        // The server's writes fail once the client has closed; what the sockets buffered is
        // all it could send.
        std::this_thread::sleep_for(100ms);
        // An eighth of the body is 32 MiB. That leaves ample room above the 1 MiB limit for socket
        // buffers, yet is far below what a full download would count.
        EXPECT_LT(server.sent(), LocalServer::hugeBody / 8) << path;
    }

    LocalServer server;
    HttpRequest fits = server.get("/trickle");
    // 8 * 4096 = 32768 is exactly the size of this body, so the limit is inclusive.
    fits.maxResponseBytes = 8 * kChunk;
    const HttpResult result = CurlTransport().perform(fits, {});
    ASSERT_TRUE(result) << "a body of exactly the limit is taken";
    EXPECT_EQ(result->body.size(), 8 * kChunk);
}

TEST(CurlTransportTest, AThrowingListenerEndsTheTransferAndReachesTheCaller) {
    LocalServer server;
    HttpRequest request = server.get("/endless");
    request.progress = [](const TransferProgress& now) {
        // Throws once body bytes have arrived, not at an earlier report without data. The body has
        // no end, so `perform` can return control here just by abandoning the transfer and passing
        // the exception on.
        if (now.downloaded > 0) {
            throw std::runtime_error("disk full");
        }
    };
    EXPECT_THROW(CurlTransport().perform(request, {}), std::runtime_error);
}

} // namespace
} // namespace tarvik
