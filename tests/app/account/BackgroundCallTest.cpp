#include "account/BackgroundCall.h"
#include "service/CurlTransport.h"
#include "support/TarvikIDTestService.h"

#include <QCoreApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <future>

namespace tarvik {
namespace {

using namespace std::chrono_literals;

// The application waits for the thread pool at its end: a call blocked in a transfer to a
// service that never answers must end when its owner goes or the application quits, not when
// its timeout runs out.
TEST(BackgroundCallTest, ATransferToASilentServiceEndsWhenItsOwnerGoesOrTheApplicationQuits) {
    struct Case {
        const char* name;
        bool ownerGoes;
    };
    const Case cases[] = {{"owner destroyed", true}, {"application quits", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TarvikIDTestService service;
        service.holdResponses();
        // Far longer than the test waits: only a stop can end the transfer in time.
        const auto transport = std::make_shared<CurlTransport>(
            CurlTransport::Timeouts{.connect = 10min, .idle = 10min, .transfer = 10min});
        HttpRequest request;
        request.url = service.baseURL() + "v1/app/ping";
        auto ended = std::make_shared<std::promise<HttpResult>>();
        std::future<HttpResult> result = ended->get_future();
        auto owner = std::make_unique<QObject>();
        bool delivered = false;
        runInBackground(
            owner.get(),
            [transport, request, ended](std::stop_token stop) {
                ended->set_value(transport->perform(request, stop));
            },
            [&delivered](Outcome<Done>) { delivered = true; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return service.received("/v1/app/ping"); }, 60'000));

        if (c.ownerGoes) {
            owner.reset();
        } else {
            ASSERT_TRUE(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit"));
        }
        ASSERT_EQ(result.wait_for(60s), std::future_status::ready);
        const HttpResult answer = result.get();
        ASSERT_FALSE(answer);
        EXPECT_EQ(answer.failure(), TransferFailure::stopped);
        // The outcome still reaches an owner that lives.
        if (!c.ownerGoes) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return delivered; }, 60'000));
        }
    }
}

} // namespace
} // namespace tarvik
