#pragma once

#include "visualisation/OrvaneLanRequest.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace tarvik {

/// The connections of the LAN server for viewers: a listener and every connection on one
/// thread of their own, one request per connection, one answer, then the close. A peer has
/// 10 s to send its request and to take its answer; a connection holds at most
/// OrvaneLanRequest::maxBytes, so a stalled or greedy peer costs a little memory, never a
/// thread.
class OrvaneLanTransport {
public:
    /// Sends one answer (the whole HTTP text) on the request's connection; callable from any
    /// thread, once, also after the transport has gone (then it does nothing).
    using Reply = std::function<void(std::string answer)>;
    /// Takes a complete request on the transport's thread; the owner answers through the reply
    /// whenever it is ready, on whatever thread it likes.
    using Handler = std::function<void(OrvaneLanRequest request, Reply reply)>;

    static constexpr std::chrono::seconds defaultTimeout{10};

    /// Listens on the address (every address by default) on a port the system picks: bound
    /// before it returns, so port() is known at once. Throws CommError when it cannot listen.
    explicit OrvaneLanTransport(Handler handler, const std::string& address = "0.0.0.0",
                                std::chrono::milliseconds timeout = defaultTimeout);
    /// Closes the listener and every connection and waits for its thread.
    ~OrvaneLanTransport();
    OrvaneLanTransport(const OrvaneLanTransport&) = delete;
    OrvaneLanTransport& operator=(const OrvaneLanTransport&) = delete;

    std::uint16_t port() const { return m_port; }

    /// What the transport's thread and the replies share; known only to the source.
    struct Shared;

private:
    std::shared_ptr<Shared> m_shared;
    std::uint16_t m_port = 0;
    std::thread m_thread;
};

} // namespace tarvik
