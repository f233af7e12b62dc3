#pragma once

#include "service/HttpTransport.h"

#include <chrono>

namespace tarvik {

/// How long a transfer may take.
struct CurlTimeouts {
    std::chrono::milliseconds connect = std::chrono::seconds(60);
    /// Ends a transfer through which no byte has moved for this long.
    std::chrono::seconds idle = std::chrono::seconds(60);
    std::chrono::milliseconds transfer = std::chrono::minutes(10);
};

/// HTTP and HTTPS on libcurl: TLS always verified, no redirects followed, the path sent
/// exactly as built, and no header of libcurl's own where the request sets none. An exception
/// of the request's progress callback ends the transfer and leaves perform.
class CurlTransport : public HttpTransport {
public:
    using Timeouts = CurlTimeouts;

    explicit CurlTransport(Timeouts timeouts = {});

    HttpResult perform(const HttpRequest& request, std::stop_token stop) const override;

private:
    Timeouts m_timeouts;
};

} // namespace tarvik
