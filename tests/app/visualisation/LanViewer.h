#pragma once

#include "app/connection/ConnectionTestSupport.h"
#include "core/visualisation/LoopbackPeer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <future>
#include <string>

namespace tarvik::testing_support {

/// One request to a LAN server on loopback and its whole answer: the request goes out on a
/// thread of its own while the main thread runs the event loop that answers it.
inline std::string askLan(std::uint16_t port, const std::string& request) {
    std::future<std::string> answer = std::async(std::launch::async, [port, request] {
        Peer peer(port);
        peer.send(request);
        return peer.answer();
    });
    EXPECT_TRUE(connection_test::eventually(
        [&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    return answer.get();
}

/// The `seq` of a poll's answer; 0 when it has none.
inline std::int64_t answeredSeq(const std::string& answer) {
    const std::size_t at = answer.find(R"({"seq":)");
    return at == std::string::npos ? 0 : std::strtoll(answer.c_str() + at + 7, nullptr, 10);
}

} // namespace tarvik::testing_support
