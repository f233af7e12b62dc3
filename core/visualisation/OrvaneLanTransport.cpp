#include "visualisation/OrvaneLanTransport.h"

#include "SystemErrorText.h"
#include "comm/CommError.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <set>

namespace tarvik {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using boost::system::error_code;

namespace {

// One read takes at most this many bytes.
constexpr std::size_t readSize = 65'536;
constexpr std::string_view headEnd = "\r\n\r\n";

// Half the open files the process may have; a limit the system does not state counts as a
// large one.
std::size_t connectionsForDescriptorLimit() {
    constexpr rlim_t unstated = 1 << 20;
    rlimit limit{};
    const rlim_t files = ::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY
                             ? unstated
                             : std::min(limit.rlim_cur, unstated);
    return std::max<std::size_t>(1, static_cast<std::size_t>(files / 2));
}

// The system had no descriptor (or no memory) for the connection: it stays queued, and taking
// it again at once would fail the same way.
bool outOfDescriptors(const error_code& error) {
    return error == asio::error::no_descriptors || error == asio::error::no_buffer_space ||
           error == asio::error::no_memory || error.value() == ENFILE;
}

} // namespace

struct OrvaneLanTransport::Shared {
    asio::io_context context;
    tcp::acceptor acceptor{context};
    /// Accepting rests on it after the system ran out of descriptors.
    asio::steady_timer pause{context};
    Handler handler;
    Options options;
    std::mutex lock;
    bool stopped = false;
    // Touched on the transport's thread only.
    bool accepting = false;
    bool resting = false;
    // Read from other threads by the counts above.
    std::atomic<std::size_t> open{0};
    std::atomic<std::size_t> finished{0};
    /// Connections whose answer the owner is making; only the transport's thread touches it,
    /// and they go with the transport, before its context.
    std::set<std::shared_ptr<void>> answering;
};

namespace {

void acceptNext(const std::shared_ptr<OrvaneLanTransport::Shared>& shared);

/// A connection has closed: its descriptor is free again, so accepting goes on, also after
/// a rest for want of descriptors.
void connectionClosed(const std::shared_ptr<OrvaneLanTransport::Shared>& shared) {
    --shared->open;
    if (shared->resting) {
        shared->resting = false;
        shared->pause.cancel();
    }
    acceptNext(shared);
}

/// One viewer's connection: read until the buffer holds a request, hand it over, write the
/// answer, close. Bytes go straight from the socket into the buffer, which only ever holds
/// what the peer sent, so an idle connection keeps no read buffer.
class Connection : public std::enable_shared_from_this<Connection> {
public:
    Connection(tcp::socket socket, std::weak_ptr<OrvaneLanTransport::Shared> shared,
               std::chrono::milliseconds timeout)
        : m_socket(std::move(socket)), m_deadline(m_socket.get_executor()),
          m_shared(std::move(shared)), m_timeout(timeout) {}

    void start() {
        error_code ignored;
        m_socket.non_blocking(true, ignored);
        // The request as a whole must come within the time-out, however it trickles in.
        armDeadline();
        awaitBytes();
    }

private:
    void armDeadline() {
        m_deadline.expires_after(m_timeout);
        m_deadline.async_wait([connection = weak_from_this()](error_code error) {
            if (std::shared_ptr<Connection> self = connection.lock(); self && !error) {
                self->close();
            }
        });
    }

    void awaitBytes() {
        m_socket.async_wait(tcp::socket::wait_read, [self = shared_from_this()](error_code error) {
            if (error) {
                self->close();
            } else {
                self->readable();
            }
        });
    }

    void readable() {
        error_code error;
        const std::size_t before = m_buffer.size();
        const std::size_t waiting = m_socket.available(error);
        m_buffer.resize(before + std::clamp<std::size_t>(waiting, 1, readSize));
        const std::size_t got = m_socket.read_some(
            asio::buffer(m_buffer.data() + before, m_buffer.size() - before), error);
        m_buffer.resize(before + got);
        if (error == asio::error::would_block) {
            awaitBytes();
            return;
        }
        if (m_buffer.size() > OrvaneLanRequest::maxBytes || error) {
            close(); // too much, an error or the peer's end: no answer
            return;
        }
        // The search for the head's end goes on where the last read left it.
        if (!m_headFound) {
            const std::size_t from =
                m_searched >= headEnd.size() ? m_searched - headEnd.size() + 1 : 0;
            m_headFound = m_buffer.find(headEnd, from) != std::string::npos;
            m_searched = m_buffer.size();
        }
        std::optional<OrvaneLanRequest> request;
        if (m_headFound) {
            request = OrvaneLanRequest::parse(m_buffer);
        }
        if (!request) {
            awaitBytes();
            return;
        }
        m_buffer = std::string();
        handOver(std::move(*request));
    }

    void handOver(OrvaneLanRequest request) {
        std::shared_ptr<OrvaneLanTransport::Shared> shared = m_shared.lock();
        if (!shared) {
            close();
            return;
        }
        // The owner takes as long as it takes; the answer has its own time-out.
        m_deadline.cancel();
        shared->answering.insert(shared_from_this());
        std::weak_ptr<OrvaneLanTransport::Shared> weak = m_shared;
        std::weak_ptr<Connection> connection = weak_from_this();
        shared->handler(std::move(request), [weak, connection](std::string answer) {
            std::shared_ptr<OrvaneLanTransport::Shared> alive = weak.lock();
            if (!alive) {
                return;
            }
            const std::lock_guard<std::mutex> guard(alive->lock);
            if (alive->stopped) {
                return;
            }
            asio::post(alive->context, [weak, connection, answer = std::move(answer)]() mutable {
                std::shared_ptr<OrvaneLanTransport::Shared> owner = weak.lock();
                std::shared_ptr<Connection> self = connection.lock();
                if (owner && self) {
                    owner->answering.erase(self);
                    self->write(std::move(answer));
                }
            });
        });
    }

    void write(std::string answer) {
        m_answer = std::move(answer);
        armDeadline();
        asio::async_write(m_socket, asio::buffer(m_answer),
                          [self = shared_from_this()](error_code, std::size_t) { self->close(); });
    }

    void close() {
        if (m_closed) {
            return;
        }
        m_closed = true;
        m_deadline.cancel();
        error_code ignored;
        m_socket.shutdown(tcp::socket::shutdown_both, ignored);
        m_socket.close(ignored);
        m_buffer = std::string();
        m_answer = std::string();
        if (std::shared_ptr<OrvaneLanTransport::Shared> shared = m_shared.lock()) {
            connectionClosed(shared);
        }
    }

    tcp::socket m_socket;
    asio::steady_timer m_deadline;
    std::weak_ptr<OrvaneLanTransport::Shared> m_shared;
    std::chrono::milliseconds m_timeout;
    std::string m_buffer;
    std::size_t m_searched = 0;
    bool m_headFound = false;
    bool m_closed = false;
    std::string m_answer;
};

/// Takes the next peer from the system's queue unless an accept is under way, accepting
/// rests, or the connections are at their limit (then the next close goes on).
void acceptNext(const std::shared_ptr<OrvaneLanTransport::Shared>& shared) {
    if (shared->accepting || shared->resting || shared->open >= shared->options.maxConnections) {
        return;
    }
    shared->accepting = true;
    std::weak_ptr<OrvaneLanTransport::Shared> weak = shared;
    shared->acceptor.async_accept([weak](error_code error, tcp::socket socket) {
        std::shared_ptr<OrvaneLanTransport::Shared> alive = weak.lock();
        if (!alive || error == asio::error::operation_aborted) {
            return;
        }
        alive->accepting = false;
        ++alive->finished;
        if (!error) {
            ++alive->open;
            std::make_shared<Connection>(std::move(socket), weak, alive->options.timeout)->start();
        } else if (outOfDescriptors(error)) {
            alive->resting = true;
            alive->pause.expires_after(alive->options.acceptPause);
            alive->pause.async_wait([weak](error_code waited) {
                std::shared_ptr<OrvaneLanTransport::Shared> owner = weak.lock();
                if (owner && !waited && owner->resting) {
                    owner->resting = false;
                    acceptNext(owner);
                }
            });
            return;
        }
        acceptNext(alive);
    });
}

} // namespace

OrvaneLanTransport::OrvaneLanTransport(Handler handler, Options options)
    : m_shared(std::make_shared<Shared>()) {
    m_shared->handler = std::move(handler);
    if (options.maxConnections == 0) {
        options.maxConnections = connectionsForDescriptorLimit();
    }
    m_shared->options = std::move(options);
    try {
        const tcp::endpoint endpoint(asio::ip::make_address(m_shared->options.address),
                                     m_shared->options.port);
        m_shared->acceptor.open(endpoint.protocol());
        m_shared->acceptor.set_option(asio::socket_base::reuse_address(true));
        m_shared->acceptor.bind(endpoint);
        m_shared->acceptor.listen();
        m_port = m_shared->acceptor.local_endpoint().port();
    } catch (const boost::system::system_error& error) {
        // Socket calls fail with the system's error numbers, told in Czech like every other.
        const boost::system::error_code& code = error.code();
        throw CommError::socket(code.category() == boost::system::system_category() ||
                                        code.category() == boost::system::generic_category()
                                    ? systemErrorText(code.value())
                                    : code.message());
    }
    acceptNext(m_shared);
    m_thread = std::thread([shared = m_shared] { shared->context.run(); });
}

OrvaneLanTransport::~OrvaneLanTransport() {
    {
        const std::lock_guard<std::mutex> guard(m_shared->lock);
        m_shared->stopped = true;
    }
    m_shared->context.stop();
    m_thread.join();
}

std::size_t OrvaneLanTransport::maxConnections() const {
    return m_shared->options.maxConnections;
}

std::size_t OrvaneLanTransport::openConnections() const {
    return m_shared->open;
}

std::size_t OrvaneLanTransport::acceptsFinished() const {
    return m_shared->finished;
}

} // namespace tarvik
