#pragma once

#include "service/HttpRequest.h"

#include <optional>
#include <stop_token>

namespace tarvik {

/// Performs one HTTP transfer; the seam between the service client and the network.
class HttpTransport {
public:
    virtual ~HttpTransport() = default;
    /// The answer, whatever its status; none when the transfer failed for any reason (no
    /// connection, a time-out, a TLS failure, a cut-off body, a stop request).
    virtual std::optional<HttpResponse> perform(const HttpRequest& request,
                                                std::stop_token stop) const = 0;
};

} // namespace tarvik
