/*
 * Runs OrvaneHost against a real project and real simulators: it routes a binding to its source,
 * lists the document's bindings, times HTTP pushes, opens services and hands out the users
 * section. The fixture builds two independent simulators from one project, so a write through one
 * source can be told apart from the other. Tests swap the document with setDocument and ask the
 * same host again, which shows what it reads anew and what it keeps. A table test also feeds odd
 * JSON numbers to the HTTP, signal and faceplate readers. The last test needs no project and looks
 * up the page folder through an environment variable.
 */
#include "visualisation/OrvaneHost.h"

#include "catalog/BlockCatalog.h"
#include "project/QvnProject.h"
#include "simulator/Simulator.h"
#include "simulator/SimulatorBuilder.h"
#include "visualisation/OrvaneAssets.h"
#include "visualisation/OrvaneFaceplates.h"
#include "visualisation/OrvaneSignals.h"
#include "visualisation/OrvaneSource.h"
#include "visualisation/OrvaneStation.h"

#include "DocumentBytes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

namespace tarvik {
namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace std::chrono_literals;

using testing_support::bytes;

// A project of one IntVar (block 1) with a simulator, as the own program and as station "A".
class HostFixture : public ::testing::Test {
protected:
    // The block goes in before either build, so both simulators hold block 1. They share the
    // project but not their values: writing 9 in one leaves the other at 0.
    HostFixture() {
        project.addModule(*BlockCatalog::shared().blockOfType("IntVar"), "List 1", {0, 0});
        simulator = SimulatorBuilder::build(project, BlockCatalog::shared());
        stationSimulator = SimulatorBuilder::build(project, BlockCatalog::shared());
    }
    // Without a second argument the source counts as a running simulation; a disconnected kind
    // gives a source that is set but must not be pushed from.
    std::shared_ptr<OrvaneSource> sourceOn(const std::shared_ptr<Simulator>& sim,
                                           OrvaneConnection kind = OrvaneConnection::simulation()) {
        return OrvaneSource::simulation(project, sim, kind);
    }
    void setDocument(std::string_view text) { project.setOrvaneDocument(bytes(text)); }

    // Declared first and therefore destroyed last, after the simulators built from it.
    QvnProject project{QvnProject::newProjectRoot(std::nullopt)};
    std::shared_ptr<Simulator> simulator;
    std::shared_ptr<Simulator> stationSimulator;
};

TEST_F(HostFixture, BindingsRouteByStationAndAnUnknownStationHasNoSource) {
    OrvaneHost host(project);
    EXPECT_FALSE(host.route({1, 0})) << "no source set yet";
    host.setSource(sourceOn(simulator));
    auto station = std::make_shared<OrvaneStation>("Hala A", project);
    station->setSource(sourceOn(stationSimulator));
    // stations() gives the host's own map to change, so a station takes part in routing as soon as
    // it is entered here.
    host.stations()["A"] = station;
    host.stations()["B"] = std::make_shared<OrvaneStation>("Hala B", project);

    const auto own = host.route({1, 0});
    const auto other = host.route({1, 0, "A"});
    ASSERT_TRUE(own && other);
    EXPECT_EQ(own->source, host.source());
    EXPECT_EQ(other->source, station->source());
    // The station's name only picks the source. The routed binding drops it, because the source
    // reads and writes by module and pin alone.
    EXPECT_EQ(other->binding, OrvaneBinding(1, 0)) << "the station knows it without its name";
    EXPECT_EQ(OrvaneHost::keyText(1, 0, std::nullopt), "1.0");
    EXPECT_EQ(OrvaneHost::keyText(12, 0, "A"), "A:12.0");

    // The write goes through the routed pair, as a caller would do it. Both simulators have a
    // block 1, so only the two checks below show that the value reached station A and not the own
    // program.
    other->source->write(other->binding, 9);
    EXPECT_EQ(stationSimulator->outputValue(1, 0)->value, SimValue(std::int16_t{9}));
    EXPECT_EQ(simulator->outputValue(1, 0)->value, SimValue(std::int16_t{0}));
    EXPECT_FALSE(host.route({1, 0, "B"})) << "a station without a source";
    EXPECT_FALSE(host.route({1, 0, "C"})) << "a station that is not there";
    EXPECT_FALSE(host.route({1, 0, ""}));
}

TEST_F(HostFixture, DocumentBindingsAreListedOnceAndWalkedAgainOnlyWhenTheTextChanges) {
    OrvaneHost host(project);
    EXPECT_TRUE(host.documentBindings().empty());
    // Without a document there is nothing to walk, so the counter stays at 0.
    EXPECT_EQ(host.bindingWalks(), 0u);

    // Each entry tries one rule. Module 3.5 is no whole number and is dropped, while 4.0 counts as
    // 4. The alarm repeats 3.1, which is listed once. The tag's station 7 is no text, so the
    // binding is kept as one of the own program. The log's module and pin stand under neither
    // "binding" nor "source" and are passed over. Three bindings remain.
    setDocument(R"({"pages":[{"elements":[{"binding":{"module":3,"pin":1}},
        {"binding":{"module":3.5,"pin":0}},{"binding":{"module":4.0,"pin":0,"station":"A"}}]}],
        "alarms":[{"source":{"module":3,"pin":1}}],
        "tags":[{"source":{"module":5,"pin":2,"station":7}}],
        "logs":[{"module":9,"pin":9}]})");
    const std::vector<OrvaneBinding> expected{{3, 1}, {4, 0, "A"}, {5, 2}};
    // The test promises no order for the list, so both sides are sorted by key before they are
    // compared.
    auto sorted = [](std::vector<OrvaneBinding> list) {
        std::sort(list.begin(), list.end(),
                  [](const auto& a, const auto& b) { return a.key() < b.key(); });
        return list;
    };
    EXPECT_EQ(sorted(host.documentBindings()), sorted(expected));
    EXPECT_EQ(host.bindingWalks(), 1u);
    EXPECT_EQ(sorted(host.documentBindings()), sorted(expected));
    EXPECT_EQ(host.bindingWalks(), 1u) << "an unchanged document is not walked again";

    // The new text replaces the old list entirely; nothing of the first three bindings may remain.
    setDocument(R"({"pages":[{"binding":{"module":8,"pin":0}}]})");
    EXPECT_EQ(host.documentBindings(), (std::vector<OrvaneBinding>{{8, 0}}));
    EXPECT_EQ(host.bindingWalks(), 2u);
}

TEST_F(HostFixture, PushesWaitForAConnectedSourceWithoutMovingTheirTime) {
    // The item names no mode, which makes it one-way: its value is sent, but a reply may not write
    // it.
    setDocument(R"({"http":{"enabled":true,"url":"https://example.com/in","period":60,
        "items":[{"binding":{"module":1,"pin":0},"name":"t"}]}})");
    OrvaneHost host(project);
    // The same instant is used for all three requests. Had a refused call moved the next push on
    // by its 60 s, the last one would be refused too.
    const OrvaneHost::TimePoint now{std::chrono::seconds(1'700'000'000)};
    EXPECT_FALSE(host.httpRequest(now)) << "no source";
    EXPECT_EQ(host.applyHttpReply(R"({"t":1})"), 0);

    // A source that is set but disconnected must hold the push back just as a missing one does.
    host.setSource(sourceOn(simulator, OrvaneConnection::disconnected("Simulace neběží")));
    EXPECT_FALSE(host.httpRequest(now));
    host.setSource(sourceOn(simulator));
    const auto request = host.httpRequest(now);
    ASSERT_TRUE(request) << "the time did not move while disconnected";
    EXPECT_EQ(request->url, "https://example.com/in");
    EXPECT_EQ(request->headers.value("Content-Type"), "application/json");
    EXPECT_EQ(host.httpInterval(), 60);
    // The timeout follows the period but stops at 15 s: a period of 60 gives 15 here, and a period
    // of 5 gives 5 below.
    EXPECT_EQ(host.httpTimeout(), 15s);
    EXPECT_EQ(host.applyHttpReply(R"({"t":1})"), 0) << "a one-way item is never written";

    setDocument(R"({"http":{"enabled":true,"url":"https://example.com/in","period":5,
        "items":[{"binding":{"module":1,"pin":0},"name":"t"}]}})");
    EXPECT_EQ(host.httpTimeout(), 5s);
    // With the document gone the interval falls back to 10, the same value a missing period gets,
    // and there is no host to name.
    project.setOrvaneDocument(std::nullopt);
    EXPECT_EQ(host.httpInterval(), 10);
    EXPECT_EQ(host.httpHost(), std::nullopt);
}

// Where a document asks for a number, true and false are none; a number too large for the
// clock or for an integer keeps its meaning instead of wrapping round.
TEST_F(HostFixture, BooleansAreNoNumbersAndHugeNumbersDoNotWrap) {
    const OrvaneHost::TimePoint now{std::chrono::seconds(1'700'000'000)};
    const std::string item = R"("items":[{"binding":{"module":1,"pin":0},"name":"t"}])";
    // Builds a document from the given members and a new host for it. A new host has no earlier
    // push behind it, so the cases do not affect one another. The members follow a comma and must
    // not bring one of their own.
    const auto push = [&](const std::string& members) {
        setDocument(R"({"http":{"enabled":true,"url":"https://example.com/in",)" + members + "}}");
        auto host = std::make_unique<OrvaneHost>(project);
        host->setSource(sourceOn(simulator));
        return host;
    };
    // Expands one instance of the faceplate M and returns its first element. That element lies at
    // x 5 in the definition and is shifted by the instance's x, so 5 means the instance counted 0,
    // and a Boolean read as 1 would give 6.
    const auto firstMember = [](const std::string& instance) {
        const nlohmann::json definitions = nlohmann::json::parse(
            R"({"faceplates":[{"name":"M","elements":[{"id":"a","x":5,"y":5}]}]})");
        return OrvaneFaceplates::expand(nlohmann::json::array({nlohmann::json::parse(instance)}),
                                        definitions)
            .at(0);
    };
    // Every case is brought to a double, so counts, rounded integers and yes or no answers fit one
    // table; has_value() gives 0 for no.
    const struct {
        const char* what;
        std::function<double()> actual;
        double expected;
    } cases[] = {
        {"a Boolean period is the default",
         [&] { return push(R"("period":true,)" + item)->httpInterval(); }, 10},
        {"a period of 1e10 s pushes once",
         [&] {
             // 1e10 s are 1e19 ns, more than the 9.22e18 a signed 64-bit count of nanoseconds can
             // hold. A next push time that wrapped round would lie in the past, and the calls one
             // second and a hundred years later would push again. The right count is 1.
             const auto host = push(R"("period":1e10,)" + item);
             int requests = 0;
             for (const auto at : {now, now + 1s, now + 24h * 365 * 100}) {
                 requests += host->httpRequest(at) ? 1 : 0;
             }
             return requests;
         },
         1},
        {"a Boolean module makes no push item",
         [&] {
             // The only item is lost with its module, and a section without items counts as none,
             // so no host is given.
             return push(R"("items":[{"binding":{"module":true,"pin":0},"name":"t"}])")
                 ->httpHost()
                 .has_value();
         },
         0},
        {"a Boolean k skips the settings",
         [] {
             return OrvaneSignals::settings(bytes(R"({"signals":[{"module":1,"pin":0,"k":true}]})"))
                 .size();
         },
         0},
        {"a Boolean rounds to 0",
         [] {
             const nlohmann::json value = true;
             return OrvaneFaceplates::roundedInt(&value);
         },
         0},
        {"a Boolean instance x counts 0",
         [&] {
             return firstMember(R"({"type":"faceplate","id":"i","x":true,"y":1,
                 "props":{"faceplate":"M"}})")
                 .at("x")
                 .get<double>();
         },
         5},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.actual(), c.expected) << c.what;
    }
}

TEST_F(HostFixture, ServicesOpenOnceByProjectIdAndStayAbsentWhenTheyCannotOpen) {
    int opened = 0;
    std::string openedFor;
    OrvaneHost::Services services;
    // The opener counts its calls and fails by returning null, so the test can tell a remembered
    // failure from a new attempt.
    services.historian = [&](const std::string& id) {
        ++opened;
        openedFor = id;
        return std::shared_ptr<OrvaneHistorian>();
    };
    OrvaneHost host(project, services);
    EXPECT_EQ(host.historian(), nullptr);
    EXPECT_EQ(host.historian(), nullptr);
    EXPECT_EQ(opened, 1) << "a historian that cannot be opened is not tried again";
    EXPECT_EQ(openedFor, project.projectID());
    EXPECT_EQ(host.reports(), nullptr) << "no opener";
    ASSERT_NE(host.scheduler(), nullptr) << "the scheduler needs no opener";
    // A second host on the same project must get the very same scheduler, so the pointers
    // themselves are compared.
    EXPECT_EQ(host.scheduler(), OrvaneHost(project).scheduler()) << "one per project";
}

TEST_F(HostFixture, UsersAreGivenOnlyWhileEnabled) {
    OrvaneHost host(project);
    EXPECT_EQ(host.usersJSON(), std::nullopt);
    setDocument(R"({"users":{"enabled":false,"users":[{"name":"a"}]}})");
    EXPECT_EQ(host.usersJSON(), std::nullopt);
    setDocument(R"({"users":{"enabled":true,"users":[{"name":"a","pin":"x"}],"rights":{}}})");
    // The section comes back whole but with its keys in alphabetical order, as nlohmann::json
    // keeps objects sorted; "rights" therefore stands before "users" although the document has it
    // last.
    EXPECT_EQ(host.usersJSON(), R"({"enabled":true,"rights":{},"users":[{"name":"a","pin":"x"}]})");
    EXPECT_EQ(host.documentData(), project.orvaneDocument());
}

TEST(OrvaneAssetsTest, ThePagesAreFoundOnlyWhenTheResourcesHaveTheirFolder) {
    // The process id keeps test programs that run at the same time out of each other's folder.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("orvane-assets-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const char* before = std::getenv("TARVIK_RESOURCE_DIR");
    // The text is copied because setenv may overwrite or free what getenv pointed to. The optional
    // also keeps "not set" apart from "set to nothing", which the restoring below needs.
    const std::optional<std::string> saved =
        before ? std::optional<std::string>(before) : std::nullopt;
    ::setenv("TARVIK_RESOURCE_DIR", folder.c_str(), 1);

    // The resource folder exists here but has no "orvane" in it, which must count as no pages.
    EXPECT_EQ(OrvaneAssets::folder(), std::nullopt);
    EXPECT_EQ(OrvaneAssets::hostPage(), std::nullopt);
    std::filesystem::create_directory(folder / "orvane");
    EXPECT_EQ(OrvaneAssets::folder(), folder / "orvane");
    // No host.html was written, yet its path is given: the lookup depends on the folder and does
    // not check the page itself.
    EXPECT_EQ(OrvaneAssets::hostPage(), folder / "orvane" / "host.html");

    // The environment belongs to the whole process, so later tests would look in the removed
    // folder if it were not put back.
    if (saved) {
        ::setenv("TARVIK_RESOURCE_DIR", saved->c_str(), 1);
    } else {
        ::unsetenv("TARVIK_RESOURCE_DIR");
    }
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace tarvik
