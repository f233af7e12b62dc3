#pragma once

#include "service/AccountRecords.h"
#include "service/CurlTransport.h"
#include "service/PlatformDeviceKey.h"
#include "service/TarvikIDClient.h"
#include "support/TarvikIDTestService.h"

#include <atomic>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace tarvik::test {

/// The transport of the tests. Its time-outs are only a safety net, far beyond what any
/// transfer to the local test service takes even on a busy machine: a test whose subject is a
/// time-out takes timingOutTransport() and a service that holds its answer.
inline std::shared_ptr<const HttpTransport> quickTransport() {
    using namespace std::chrono_literals;
    return std::make_shared<CurlTransport>(
        CurlTransport::Timeouts{.connect = 60s, .idle = 60s, .transfer = 120s});
}

/// A transport that gives up after a second, for a service that never answers.
inline std::shared_ptr<const HttpTransport> timingOutTransport() {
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

/// The transport of the tests, whose next transfers can be told to give up after a second.
struct StallableTransport : HttpTransport {
    std::shared_ptr<const HttpTransport> patient = quickTransport();
    std::shared_ptr<const HttpTransport> impatient = timingOutTransport();
    mutable std::atomic<int> impatientTransfers = 0;

    HttpResult perform(const HttpRequest& request, std::stop_token stop) const override {
        int left = impatientTransfers.load();
        while (left > 0 && !impatientTransfers.compare_exchange_weak(left, left - 1)) {
        }
        return (left > 0 ? impatient : patient)->perform(request, stop);
    }
};

/// A client of the test service with its own server clock.
struct ServiceFixture {
    TarvikIDTestService service;
    ServerClock clock;
    std::shared_ptr<StallableTransport> transport = std::make_shared<StallableTransport>();
    TarvikIDClient client{service.baseURL(), transport, "linux/0.1", clock};

    /// A new account signed in on a fresh device key, with the requests of the sign-in
    /// forgotten: the bearer that the calls under test carry.
    TarvikIDClient::Bearer newAccountBearer(const std::string& email, const std::string& name) {
        service.addAccount(email, "heslo", name);
        const DeviceKeyPtr key = PlatformDeviceKey::make();
        TarvikIDClient::Bearer bearer{
            {client.login(email, "heslo", {"i", "n", "linux", "0.1", std::nullopt}, key)
                 .accessToken,
             key}};
        service.clearRequests();
        return bearer;
    }

    /// The next request gets no answer and its transfer gives up after a second, as a call
    /// to a service that does not answer in time does: however busy the machine, the answer
    /// never comes first.
    void stallNext() {
        service.scriptNext({.status = 200, .body = "{}", .held = true});
        transport->impatientTransfers = 1;
    }
};

} // namespace tarvik::test
