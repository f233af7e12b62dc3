#pragma once

#include "visualisation/OrvaneLanRequest.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace tarvik {

/// Where and how an OrvaneLanTransport listens.
struct OrvaneLanTransportOptions {
    /// Every address of the computer unless a caller names one.
    std::string address = "0.0.0.0";
    /// The port to listen on; 0 lets the system pick a free one.
    std::uint16_t port = 0;
    /// How long a peer has to send its request, and again to take its answer.
    std::chrono::milliseconds timeout{10'000};
    /// Connections open at once at most; 0 takes half the process's limit of open files, so
    /// that a crowd of idle peers never takes the descriptors the rest of the program needs.
    /// Further peers wait in the system's queue until a connection closes.
    std::size_t maxConnections = 0;
    /// How long accepting rests when the system has no descriptor for a new connection; a
    /// connection that closes ends the rest at once.
    std::chrono::milliseconds acceptPause{250};
};

/// The connections of the LAN server for viewers: a listener and every connection on one
/// thread of their own, one request per connection, one answer, then the close. A peer has
/// the time-out to send its request and to take its answer; a connection holds at most
/// OrvaneLanRequest::maxBytes, and an idle one no read buffer at all, so a stalled or greedy
/// peer costs a little memory, never a thread.
class OrvaneLanTransport {
public:
    using Options = OrvaneLanTransportOptions;
    /// Sends one answer (the whole HTTP text) on the request's connection; callable from any
    /// thread, once, also after the transport has gone (then it does nothing).
    using Reply = std::function<void(std::string answer)>;
    /// Takes a complete request on the transport's thread; the owner answers through the reply
    /// whenever it is ready, on whatever thread it likes.
    using Handler = std::function<void(OrvaneLanRequest request, Reply reply)>;

    /// Listens as the options say: bound before it returns, so port() is known at once.
    /// Throws CommError when it cannot listen (the port taken, no such address).
    explicit OrvaneLanTransport(Handler handler, Options options = {});
    /// Closes the listener and every connection and waits for its thread.
    ~OrvaneLanTransport();
    OrvaneLanTransport(const OrvaneLanTransport&) = delete;
    OrvaneLanTransport& operator=(const OrvaneLanTransport&) = delete;

    std::uint16_t port() const { return m_port; }
    /// The most connections kept open at once.
    std::size_t maxConnections() const;
    /// Connections open now.
    std::size_t openConnections() const;
    /// Accepts finished so far, whether they gave a connection or failed.
    std::size_t acceptsFinished() const;

    /// What the transport's thread and the replies share; known only to the source.
    struct Shared;

private:
    std::shared_ptr<Shared> m_shared;
    std::uint16_t m_port = 0;
    std::thread m_thread;
};

} // namespace tarvik
