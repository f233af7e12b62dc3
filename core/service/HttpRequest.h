#pragma once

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

private:
    std::vector<std::pair<std::string, std::string>> m_entries;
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
};

/// An HTTP answer: its status, headers and body bytes.
struct HttpResponse {
    int status = 0;
    HttpHeaders headers;
    std::string body;
};

} // namespace tarvik
