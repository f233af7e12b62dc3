#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarvik {

/// Header names and values in the order they were set; names compare without regard to case.
class HttpHeaders {
public:
    /// Replaces the value of the first header of that name, else appends it.
    void set(std::string_view name, std::string value);
    /// Appends without looking for an earlier header of that name.
    void add(std::string_view name, std::string value);
    void remove(std::string_view name);
    std::optional<std::string> value(std::string_view name) const;
    bool contains(std::string_view name) const { return value(name).has_value(); }
    const std::vector<std::pair<std::string, std::string>>& entries() const { return m_entries; }
    /// Whether two header names are the same, ASCII case aside.
    static bool sameName(std::string_view a, std::string_view b);

private:
    std::vector<std::pair<std::string, std::string>> m_entries;
};

/// How far a transfer has come, in bytes; a total is 0 while it is not known.
struct TransferProgress {
    std::int64_t uploaded = 0;
    std::int64_t uploadTotal = 0;
    std::int64_t downloaded = 0;
    std::int64_t downloadTotal = 0;

    bool operator==(const TransferProgress&) const = default;
};

/// One request to the service as the client builds, signs and sends it.
struct HttpRequest {
    /// "GET" when none is set.
    std::optional<std::string> method;
    /// The absolute URL, exactly as it is sent.
    std::optional<std::string> url;
    HttpHeaders headers;
    /// None: no body at all (and so no "Content-Type").
    std::optional<std::string> body;
    /// Told, on the transfer's own thread, whenever bytes have moved; none: nobody listens.
    std::function<void(const TransferProgress&)> progress;
    /// The most bytes the answer's body may have: a transfer whose announced or received body
    /// grows beyond it ends at once, as too large. None: no limit.
    std::optional<std::int64_t> maxResponseBytes;
    /// When set, the answer's body goes here piece by piece, on the transfer's own thread,
    /// instead of into `body`; false ends the transfer (the receiver knows why).
    std::function<bool(std::string_view)> receive;
};

/// An HTTP answer: its status, headers and body bytes.
struct HttpResponse {
    int status = 0;
    HttpHeaders headers;
    std::string body;
};

} // namespace tarvik
