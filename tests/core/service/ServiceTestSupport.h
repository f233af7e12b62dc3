#pragma once

#include "service/CurlTransport.h"
#include "service/TarvikIDClient.h"
#include "support/TarvikIDTestService.h"

#include <map>
#include <memory>
#include <optional>
#include <string>

namespace tarvik::test {

/// The transport with the short time-outs of the tests.
inline std::shared_ptr<const HttpTransport> quickTransport() {
    using namespace std::chrono_literals;
    return std::make_shared<CurlTransport>(
        CurlTransport::Timeouts{.connect = 1s, .idle = 1s, .transfer = 1s});
}

/// Hands every request on and notes the answer limit it carried, by method and path.
struct LimitRecorder : HttpTransport {
    std::shared_ptr<const HttpTransport> inner = quickTransport();
    mutable std::map<std::string, std::optional<std::int64_t>> limits;

    HttpResult perform(const HttpRequest& request, std::stop_token stop) const override {
        const std::string path = request.url->substr(request.url->find("/v1/"));
        limits[request.method.value_or("GET") + " " + path] = request.maxResponseBytes;
        return inner->perform(request, stop);
    }
};

/// A client of the test service with its own server clock.
struct ServiceFixture {
    TarvikIDTestService service;
    ServerClock clock;
    TarvikIDClient client{service.baseURL(), quickTransport(), "linux/0.1", clock};
};

} // namespace tarvik::test
