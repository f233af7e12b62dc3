/*
 * Checks how the document's "http" section is read, what a push body and its reply may contain,
 * and one full round trip. The first tests work on OrvaneHttpConfig alone: which addresses are
 * allowed, which sections count, and how values become JSON and come back as writes. The last one
 * joins host, simulator and CurlTransport with an endpoint on this machine and follows a value out
 * and back.
 */
#include "visualisation/OrvaneHttpConfig.h"

#include "catalog/BlockCatalog.h"
#include "project/QvnProject.h"
#include "service/CurlTransport.h"
#include "simulator/Simulator.h"
#include "simulator/SimulatorBuilder.h"
#include "visualisation/OrvaneHost.h"
#include "visualisation/OrvaneSource.h"

#include "DocumentBytes.h"
#include "support/PushEndpoint.h"

#include <gtest/gtest.h>

#include <string>

namespace tarvik {
namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace std::chrono_literals;

using testing_support::bytes;

// Puts the url into the JSON text as it is, so a caller can pass JSON escapes in it; extra members
// must start with a comma. The first item has blanks round its name and is two-way. The second has
// a fractional module and no mode.
std::string httpDocument(const std::string& url, const std::string& extra = "") {
    return R"({"http":{"enabled":true,"url":")" + url + R"(")" + extra +
           R"(,"items":[{"binding":{"module":1,"pin":0},"name":" t ","mode":"inout"},)"
           R"({"binding":{"module":2.9,"pin":0},"name":"cnt"}]}})";
}

TEST(OrvaneHttpConfigTest, PlainHttpIsAllowedOnlyIntoTheLocalNetwork) {
    const struct {
        const char* url;
        bool allowed;
    } cases[] = {
        {"http://192.168.1.20/x", true},
        {"http://10.1.2.3", true},
        {"http://127.0.0.1:8080/push", true},
        {"http://LOCALHOST/", true},
        {"http://dilna.local/data", true},
        {"http://172.31.255.1", true},
        {"http://172.16.0.1", true},
        {"https://example.com/api", true},
        {"HTTPS://8.8.8.8", true},
        {"http://192.169.1.20", false},
        {"http://172.15.0.1", false},
        {"http://172.32.0.1", false},
        {"http://example.com", false},
        {"http://localhost.example.com", false},
        {"http://plc.local.example.com/", false},
        {"http://010.0.0.1", false},
        {"http://10.0.0.256", false},
        {"http://10.0.0.1.5", false},
        {"http://0x7f000001", true},
        {"ftp://192.168.1.20/file", false},
        {"192.168.1.20", false},
        {"http://", false},
        {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(OrvaneHttpConfig::isAllowed(c.url), c.allowed) << c.url;
    }
}

TEST(OrvaneHttpConfigTest, TheSectionCountsOnlyEnabledWithAnAllowedUrlAndItems) {
    // The doubled backslash leaves a \t escape for the JSON parser, so the url really has a tab
    // and a blank on each side that must be trimmed.
    const auto config = OrvaneHttpConfig::fromDocument(
        bytes(httpDocument(" \\thttp://10.0.0.5:81/in\\t ", R"(,"period":2)")));
    ASSERT_TRUE(config);
    // The port stays in the url but is no part of the host.
    EXPECT_EQ(config->host, "10.0.0.5");
    EXPECT_EQ(config->url, "http://10.0.0.5:81/in");
    // The request goes where the parser read the host, in its plain form.
    const auto hex = OrvaneHttpConfig::fromDocument(bytes(httpDocument("http://10.0x0.0.1/a")));
    ASSERT_TRUE(hex);
    EXPECT_EQ(hex->url, "http://10.0.0.1/a");
    EXPECT_EQ(hex->host, "10.0.0.1");
    EXPECT_EQ(config->period, 5) << "below 5 becomes 5";
    // The name loses its blanks, "inout" makes the item two-way, and a missing mode makes it
    // one-way. Module 2.9 is cut to 2 here, unlike in the host's list of document bindings, which
    // drops a fractional module.
    EXPECT_EQ(config->items,
              (std::vector<OrvaneHttpConfig::Item>{{{1, 0}, "t", true}, {{2, 0}, "cnt", false}}));

    // An absent period in a case means that no configuration may be read at all. A period given as
    // text is not converted: "20" yields the default of 10. An item lacking its pin, or with only
    // blanks as its name, is dropped, and a section left without items does not count.
    const struct {
        std::string document;
        std::optional<double> period;
    } cases[] = {
        {httpDocument("http://10.0.0.5", R"(,"period":"20")"), 10},
        {httpDocument("http://10.0.0.5"), 10},
        {httpDocument("http://10.0.0.5", R"(,"period":60)"), 60},
        {httpDocument("http://example.com"), std::nullopt},
        {R"({"http":{"enabled":false,"url":"https://a.cz","items":[{"binding":)"
         R"({"module":1,"pin":0},"name":"t"}]}})",
         std::nullopt},
        {R"({"http":{"enabled":true,"url":"https://a.cz","items":[{"binding":)"
         R"({"module":1},"name":"t"},{"binding":{"module":1,"pin":0},"name":"  "}]}})",
         std::nullopt},
        {R"({"http":{"enabled":true,"url":"https://a.cz"}})", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto read = OrvaneHttpConfig::fromDocument(bytes(c.document));
        EXPECT_EQ(read ? std::optional(read->period) : std::nullopt, c.period) << c.document;
    }
}

TEST(OrvaneHttpConfigTest, TheBodyHoldsEveryNameOnceAndTheAnswerOnlyTwoWayNumbers) {
    // Two items share the name "t", on modules 1 and 3, to show which of them wins.
    OrvaneHttpConfig config;
    config.items = {{{1, 0}, "t", true}, {{2, 0}, "a", false}, {{3, 0}, "t", true},
                    {{4, 0}, "b", true}, {{5, 0}, "c", true},  {{6, 0}, "d", true}};
    // Module 2 has no value and becomes null instead of being left out. For "t" the later item
    // wins, so 21.5 from module 3 replaces the 4.0 of module 1. Whole values are written without a
    // fraction.
    const auto body = config.body([](const OrvaneBinding& b) -> std::optional<double> {
        if (b.moduleID == 2) {
            return std::nullopt;
        }
        return b.moduleID == 3 ? 21.5 : 4.0;
    });
    EXPECT_EQ(body, R"({"a":null,"b":4,"c":4,"d":4,"t":21.5})");

    // Only "c" passes, as module 5. "t" is a Boolean, "b" a text and "d" null, so none of them is
    // a number; "a" is one-way, and "x" belongs to no item.
    const auto writes =
        config.replyWrites(R"({"t":true,"a":7,"b":"21.5","c":21.5,"d":null,"x":1})");
    EXPECT_EQ(writes, (std::vector<std::pair<OrvaneBinding, double>>{{{5, 0}, 21.5}}));
    // 1e400 is beyond the largest double, about 1.8e308, so the parser rejects the whole reply.
    EXPECT_EQ(config.replyWrites(R"({"t":1e400})"),
              (std::vector<std::pair<OrvaneBinding, double>>{}))
        << "no JSON";
    // "c" stands well inside the part that is kept, but the cut removes the closing quote and
    // brace, so nothing is written.
    const std::string cut = R"({"c":2,"pad":")" + std::string(70000, 'x') + R"("})";
    EXPECT_TRUE(config.replyWrites(cut).empty()) << "cut at 65536 bytes, no longer JSON";
}

TEST(OrvaneHttpPushTest, ARoundTripSendsTheValuesAndWritesTheAnswerIntoTheSimulation) {
    test::PushEndpoint endpoint;
    QvnProject project{QvnProject::newProjectRoot(std::nullopt)};
    project.addModule(*BlockCatalog::shared().blockOfType("IntVar"), "List 1", {0, 0});
    // This block gets number 2, the one the "cnt" item reads after its module 2.9 is cut.
    project.addModule(*BlockCatalog::shared().blockOfType("Timer"), "List 1", {0, 0});
    project.setOrvaneDocument(bytes(httpDocument(endpoint.url())));
    std::shared_ptr<Simulator> simulator = SimulatorBuilder::build(project, BlockCatalog::shared());
    OrvaneHost host(project);
    host.setSource(OrvaneSource::simulation(project, simulator, OrvaneConnection::simulation()));
    ASSERT_EQ(host.source()->write({1, 0}, 7), std::nullopt);

    const OrvaneHost::TimePoint now{std::chrono::seconds(1'700'000'000)};
    const std::optional<HttpRequest> request = host.httpRequest(now);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->method, "POST");
    EXPECT_EQ(host.httpHost(), "127.0.0.1");
    // The document names no period, so the default of 10 s also sets the timeout.
    EXPECT_EQ(host.httpTimeout(), 10s);
    const HttpResult answer = CurlTransport().perform(*request, {});
    ASSERT_TRUE(answer);
    EXPECT_EQ(endpoint.bodies(), (std::vector<std::string>{R"({"cnt":0,"t":7})"}));
    EXPECT_EQ(endpoint.types(), (std::vector<std::string>{"application/json"}));

    // The count is of values written, not of names in the reply.
    EXPECT_EQ(host.applyHttpReply(answer->body), 1) << "cnt is one-way and not writable";
    EXPECT_EQ(simulator->outputValue(1, 0)->value, SimValue(std::int16_t{22}));

    // The period runs from the time given to the first request, so 9999 ms is one millisecond
    // short and 10 s is exactly due.
    EXPECT_FALSE(host.httpRequest(now + 9999ms)) << "not due before the period";
    EXPECT_TRUE(host.httpRequest(now + 10s));
}

} // namespace
} // namespace tarvik
