#pragma once

#include "service/CurlTransport.h"
#include "service/TarvikIDClient.h"
#include "support/TarvikIDTestService.h"

#include <memory>

namespace tarvik::test {

/// The transport with the short time-outs of the tests.
inline std::shared_ptr<const HttpTransport> quickTransport() {
    using namespace std::chrono_literals;
    return std::make_shared<CurlTransport>(
        CurlTransport::Timeouts{.connect = 1s, .idle = 1s, .transfer = 1s});
}

/// A client of the test service with its own server clock.
struct ServiceFixture {
    TarvikIDTestService service;
    ServerClock clock;
    TarvikIDClient client{service.baseURL(), quickTransport(), "linux/0.1", clock};
};

} // namespace tarvik::test
