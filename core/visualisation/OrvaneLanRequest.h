#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace tarvik {

/// One HTTP request of a viewer on the local network, read from what its connection has sent
/// so far. The buffer is read again after every read of the connection, so a request split
/// anywhere is found once its head and its declared body are there.
struct OrvaneLanRequest {
    /// A connection's buffer may hold at most this many bytes, and a body be at most as long.
    static constexpr std::size_t maxBytes = 300'000;

    /// The first word of the request line, case kept.
    std::string method;
    /// The target's path, percent-decoded, without its query; "/" when the target has none or
    /// is no URL reference.
    std::string path;
    /// The target's query items; the first value of a name wins, a name without "=" maps to
    /// the empty text.
    std::map<std::string, std::string> query;
    /// Exactly the declared number of bytes after the head.
    std::string body;
    /// The declared body is negative or longer than maxBytes (a length beyond 64 bits
    /// included): it is not awaited, the body stays empty and the request is refused.
    bool tooLong = false;

    bool operator==(const OrvaneLanRequest&) const = default;

    /// The request the buffer holds; none while its head (up to the first blank line, in
    /// UTF-8, with a method and a target) or its declared body is incomplete. The
    /// content length is the first "Content-Length" line (any case, blanks around the value)
    /// whose value is a decimal integer, 0 without one.
    static std::optional<OrvaneLanRequest> parse(std::string_view buffer);

    /// The query's "c" as a viewer id: of its first 64 characters, only the hexadecimal digits
    /// (full-width ones included), in order and case as sent.
    std::string clientId() const;
    /// The query's "n" as a decimal integer with an optional sign; 0 when missing or no number.
    long long after() const;
};

} // namespace tarvik
