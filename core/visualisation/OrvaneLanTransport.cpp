#include "visualisation/OrvaneLanTransport.h"

#include "SystemErrorText.h"
#include "comm/CommError.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/tcp_stream.hpp>

#include <array>
#include <mutex>
#include <set>
#include <thread>

namespace tarvik {

namespace asio = boost::asio;
namespace beast = boost::beast;
using tcp = asio::ip::tcp;

namespace {

// One read takes at most this many bytes.
constexpr std::size_t readSize = 65'536;
constexpr std::string_view headEnd = "\r\n\r\n";

} // namespace

struct OrvaneLanTransport::Shared {
    asio::io_context context;
    tcp::acceptor acceptor{context};
    Handler handler;
    std::chrono::milliseconds timeout;
    std::mutex lock;
    bool stopped = false;
    /// Connections whose answer the owner is making; only the transport's thread touches it,
    /// and they go with the transport, before its context.
    std::set<std::shared_ptr<void>> answering;
};

namespace {

/// One viewer's connection: read until the buffer holds a request, hand it over, write the
/// answer, close.
class Connection : public std::enable_shared_from_this<Connection> {
public:
    Connection(tcp::socket socket, std::weak_ptr<OrvaneLanTransport::Shared> shared,
               std::chrono::milliseconds timeout)
        : m_stream(std::move(socket)), m_shared(std::move(shared)), m_timeout(timeout) {}

    void start() {
        // The request as a whole must come within the time-out, however it trickles in.
        m_stream.expires_after(m_timeout);
        read();
    }

private:
    void read() {
        m_stream.async_read_some(
            asio::buffer(m_chunk),
            [self = shared_from_this()](beast::error_code error, std::size_t got) {
                self->received(error, got);
            });
    }

    void received(beast::error_code error, std::size_t got) {
        m_buffer.append(m_chunk.data(), got);
        if (m_buffer.size() > OrvaneLanRequest::maxBytes || error) {
            close(); // too much, an error, the time-out or the peer's end: no answer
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
            read();
            return;
        }
        m_buffer.clear();
        m_buffer.shrink_to_fit();
        std::shared_ptr<OrvaneLanTransport::Shared> shared = m_shared.lock();
        if (!shared) {
            close();
            return;
        }
        shared->answering.insert(shared_from_this());
        std::weak_ptr<OrvaneLanTransport::Shared> weak = m_shared;
        std::weak_ptr<Connection> connection = weak_from_this();
        shared->handler(std::move(*request), [weak, connection](std::string answer) {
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
        // The answer must be taken within the time-out too.
        m_stream.expires_after(m_timeout);
        asio::async_write(
            m_stream, asio::buffer(m_answer),
            [self = shared_from_this()](beast::error_code, std::size_t) { self->close(); });
    }

    void close() {
        beast::error_code ignored;
        m_stream.socket().shutdown(tcp::socket::shutdown_both, ignored);
        m_stream.close();
    }

    beast::tcp_stream m_stream;
    std::weak_ptr<OrvaneLanTransport::Shared> m_shared;
    std::chrono::milliseconds m_timeout;
    std::array<char, readSize> m_chunk{};
    std::string m_buffer;
    std::size_t m_searched = 0;
    bool m_headFound = false;
    std::string m_answer;
};

void accept(const std::shared_ptr<OrvaneLanTransport::Shared>& shared) {
    std::weak_ptr<OrvaneLanTransport::Shared> weak = shared;
    shared->acceptor.async_accept([weak](beast::error_code error, tcp::socket socket) {
        std::shared_ptr<OrvaneLanTransport::Shared> alive = weak.lock();
        if (!alive || error == asio::error::operation_aborted) {
            return;
        }
        if (!error) {
            std::make_shared<Connection>(std::move(socket), weak, alive->timeout)->start();
        }
        accept(alive);
    });
}

} // namespace

OrvaneLanTransport::OrvaneLanTransport(Handler handler, const std::string& address,
                                       std::chrono::milliseconds timeout)
    : m_shared(std::make_shared<Shared>()) {
    m_shared->handler = std::move(handler);
    m_shared->timeout = timeout;
    try {
        const tcp::endpoint endpoint(asio::ip::make_address(address), 0);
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
    accept(m_shared);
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

} // namespace tarvik
