#include "support/LoopbackServer.h"

#include <chrono>

namespace tarvik::test {

int serveOnLoopback(httplib::Server& server, std::thread& thread) {
    const int port = server.bind_to_any_port("127.0.0.1");
    // The socket already listens, so connections queue until the thread accepts them.
    thread = std::thread([&server] { server.listen_after_bind(); });
    while (!server.is_running()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return port;
}

} // namespace tarvik::test
