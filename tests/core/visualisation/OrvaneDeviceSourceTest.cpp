/*
 * Runs the device source against local Modbus servers, from a project document through polling to
 * values, writes and problems. After the start each device makes its first pass, and each pass
 * that ends asks for the next one after a delay. Most tests hold that next pass in a scheduler and
 * release it by hand, which makes the order of writes, reads and stopping predictable. Two tests
 * use real queues instead, because they check timing and the end of threads. The host tests add
 * the layer that creates, keeps or drops the source as the document and page mode change.
 */
#include "visualisation/OrvaneDeviceSource.h"
#include "visualisation/OrvaneHost.h"
#include "visualisation/OrvaneJson.h"

#include "DocumentBytes.h"
#include "PassScheduler.h"
#include "ThreadCount.h"
#include "core/support/Eventually.h"
#include "core/support/ModbusTestServer.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <map>
#include <memory>

namespace tarvik {
namespace {

using testing_support::awaitThreadsAtMost;
using testing_support::eventually;
using testing_support::ModbusTestServer;
using testing_support::PassScheduler;
using testing_support::threadCount;
using Behaviour = ModbusTestServer::Behaviour;
using namespace std::chrono_literals;

// Gives each device one tag per kind of read: a holding register, a coil and a float over two
// input registers. The map orders devices by id, and the problem list is later checked in that
// order. Cycle and swap are parameters because changing either must make the host replace its
// source.
std::string documentFor(const std::map<std::string, std::uint16_t>& ports, int cycle = 500,
                        bool swap = false) {
    nlohmann::json devices = nlohmann::json::array();
    nlohmann::json tags = nlohmann::json::array();
    for (const auto& [id, port] : ports) {
        devices.push_back({{"id", id}, {"name", "Zařízení " + id}, {"driver", "modbus-tcp"},
                           {"host", "127.0.0.1"}, {"port", port}, {"cycle", cycle}});
        tags.push_back({{"type", "int"},
                        {"source", {{"kind", "device"}, {"device", id}, {"address", "HR40001"}}}});
        tags.push_back({{"type", "bool"},
                        {"source", {{"kind", "device"}, {"device", id}, {"address", "C1"}}}});
        tags.push_back({{"type", "float"},
                        {"source",
                         {{"kind", "device"}, {"device", id}, {"address", "IR30001"}, {"swap", swap}}}});
    }
    return nlohmann::json{{"devices", devices}, {"tags", tags}, {"pages", nlohmann::json::array()}}
        .dump();
}

// The two input registers together form the bits 0x41480000, which is the float 12.5 when the
// first register is the high half. The coil starts off, so a later true can only come from a
// write.
void fill(ModbusTestServer& server, std::uint16_t value) {
    server.setHolding(0, value);
    server.setCoil(0, false);
    server.setInput(0, 0x4148);
    server.setInput(1, 0);
}

TEST(OrvaneDeviceSourceTest, FailingDevicesShowTheirProblemWhileTheHealthyOneKeepsItsCycle) {
    std::map<std::string, ModbusTestServer> servers;
    for (const char* id : {"a-ok", "b-silent", "c-garbage", "d-drop"}) {
        fill(servers[id], 42);
    }
    servers["b-silent"].setBehaviour(Behaviour::silent);
    servers["c-garbage"].setBehaviour(Behaviour::garbage);
    servers["d-drop"].setBehaviour(Behaviour::drop);
    std::map<std::string, std::uint16_t> ports;
    // The ports are known only from the running servers, so the document can be built only after
    // this loop.
    for (auto& [id, server] : servers) {
        ports[id] = server.port();
    }
    PassScheduler passes;
    const auto source = OrvaneDeviceSource::fromDocument(
        nlohmann::json::parse(documentFor(ports)), passes.seams());
    ASSERT_TRUE(source);
    source->start();

    std::map<std::string, PassScheduler::Pass> next;
    // A next pass is asked for once the current one has ended. Waiting for it on every device
    // therefore guarantees that the values and problems below come from completed first passes.
    for (const auto& [id, port] : ports) {
        next[id] = passes.next(id);
    }
    EXPECT_EQ(next["a-ok"].delay, 500ms) << "a healthy device keeps its cycle";
    // A failed pass is retried after 2000 ms rather than the configured 500. Until one succeeds
    // there is no value, and a write is refused at once instead of being kept for later.
    for (const char* failing : {"b-silent", "c-garbage", "d-drop"}) {
        EXPECT_EQ(next[failing].delay, 2000ms) << failing;
        EXPECT_FALSE(source->value(std::string("dev:") + failing + ":HR40001:int")) << failing;
        EXPECT_EQ(source->write(std::string("dev:") + failing + ":C1:bool", 1),
                  OrvaneWriteError::notConnected())
            << failing;
    }
    const std::vector<std::string> problems = source->problems();
    // Must stop the test on a mismatch, since the lines below index into the list. Only the start
    // of each text is compared, because the cause after the colon differs by failure.
    ASSERT_EQ(problems.size(), 3u);
    EXPECT_EQ(problems[0].rfind("Zařízení b-silent (Modbus TCP): ", 0), 0u) << problems[0];
    EXPECT_EQ(problems[1].rfind("Zařízení c-garbage (Modbus TCP): ", 0), 0u) << problems[1];
    EXPECT_EQ(problems[2].rfind("Zařízení d-drop (Modbus TCP): ", 0), 0u) << problems[2];
    EXPECT_EQ(source->value("dev:a-ok:HR40001:int"), 42);
    EXPECT_EQ(source->value("dev:a-ok:IR30001:float"), 12.5);

    // A write goes out on the device's queue before its next pass.
    EXPECT_EQ(source->write("dev:a-ok:C1:bool", 5), std::nullopt);
    EXPECT_EQ(source->write("dev:a-ok:IR30001:float", 1), OrvaneWriteError::readOnly());
    // Not-a-number is refused as out of range, with both limits empty as the tag has none to name.
    EXPECT_EQ(source->write("dev:a-ok:HR40001:int", NAN),
              OrvaneWriteError::outOfRange(std::nullopt, std::nullopt));
    servers["a-ok"].setHolding(0, 43);
    // The queued write and the reads belong to the same pass. Waiting for the following pass is
    // what shows that this one has finished.
    next["a-ok"].run();
    next["a-ok"] = passes.next("a-ok");
    EXPECT_EQ(servers["a-ok"].coil(0), true);
    EXPECT_EQ(source->value("dev:a-ok:C1:bool"), 1);
    EXPECT_EQ(source->value("dev:a-ok:HR40001:int"), 43) << "the healthy device stays fresh";

    // The same source recovers without a restart: one good pass brings the value, the normal delay
    // and the removal of the problem.
    servers["c-garbage"].setBehaviour(Behaviour::answer);
    next["c-garbage"].run();
    next["c-garbage"] = passes.next("c-garbage");
    EXPECT_EQ(next["c-garbage"].delay, 500ms);
    EXPECT_EQ(source->value("dev:c-garbage:HR40001:int"), 42);
    EXPECT_EQ(source->problems().size(), 2u) << "a device that recovers loses its problem";

    source->stop();
    EXPECT_EQ(source->write("dev:a-ok:C1:bool", 0), OrvaneWriteError::notConnected());
}

// On real queues: a cycle too long for the clock puts the next pass as late as the clock can
// hold, never at once, whether the device answers or fails. The window is a full cycle of the
// normal answering device after every first pass has ended; a next pass due at once would
// have come round many times in it.
TEST(OrvaneDeviceSourceTest, ACycleTooLongForTheClockPollsTheDeviceOnce) {
    // Cycles are in milliseconds. 1e13 of them are 1e19 ns, while a signed 64-bit count of
    // nanoseconds ends near 9.2e18, and the largest integer goes much further. One is a floating
    // JSON number and the other an integer, so both ways of reading the cycle are covered.
    constexpr std::int64_t longest = std::numeric_limits<std::int64_t>::max();
    const struct Case {
        const char* id;
        nlohmann::json cycle;
        bool answers;
        bool pollsAgain;
    } cases[] = {
        {"long-answering", 1e13, true, false},      {"longest-answering", longest, true, false},
        {"normal-answering", 1000, true, true},     {"long-failing", 1e13, false, false},
        {"longest-failing", longest, false, false}, {"normal-failing", 1000, false, true},
    };
    std::map<std::string, ModbusTestServer> servers;
    nlohmann::json devices = nlohmann::json::array();
    nlohmann::json tags = nlohmann::json::array();
    for (const Case& c : cases) {
        fill(servers[c.id], 9);
        servers[c.id].setBehaviour(c.answers ? Behaviour::answer : Behaviour::drop);
        // No name is given, so the id serves as the name and starts the problem text that is
        // searched for below.
        devices.push_back({{"id", c.id},
                           {"driver", "modbus-tcp"},
                           {"host", "127.0.0.1"},
                           {"port", servers[c.id].port()},
                           {"cycle", c.cycle}});
        tags.push_back(
            {{"type", "int"},
             {"source", {{"kind", "device"}, {"device", c.id}, {"address", "HR40001"}}}});
    }
    const auto source =
        OrvaneDeviceSource::fromDocument(nlohmann::json{{"devices", devices}, {"tags", tags}});
    ASSERT_TRUE(source);
    // What reaches the server: an answering device asks one request a pass on its connection,
    // a failing device opens connections that the server drops.
    const auto traffic = [&](const Case& c) {
        return c.answers ? static_cast<int>(servers[c.id].requests().size())
                         : servers[c.id].accepted();
    };
    // A first pass leaves a visible result either way: a value if the device answered, a problem
    // if it did not.
    const auto passEnded = [&](const Case& c) {
        if (c.answers) {
            return source->value(std::string("dev:") + c.id + ":HR40001:int").has_value();
        }
        const std::vector<std::string> problems = source->problems();
        return std::any_of(problems.begin(), problems.end(), [&](const std::string& text) {
            return text.rfind(std::string(c.id) + " (", 0) == 0;
        });
    };
    source->start();
    ASSERT_TRUE(eventually([&] {
        return std::all_of(std::begin(cases), std::end(cases), passEnded);
    })) << "every device ends its first pass";
    // The baseline is taken after all first passes have ended, so however many connections a
    // failing pass opened, they are already counted.
    std::map<std::string, int> firstPass;
    for (const Case& c : cases) {
        firstPass[c.id] = traffic(c);
    }

    // This loop has to come before the next one: waiting for the normal devices is what gives the
    // long-cycle ones time to poll again by mistake. One further request could arrive right after
    // the baseline, if its cycle was nearly over, so the answering device has to show two.
    for (const Case& c : cases) {
        if (c.pollsAgain) {
            // Two more requests of the answering device make a whole cycle of it.
            const int more = c.answers ? 2 : 1;
            EXPECT_TRUE(eventually([&] { return traffic(c) >= firstPass[c.id] + more; }))
                << c.id << " is polled again";
        }
    }
    for (const Case& c : cases) {
        if (!c.pollsAgain) {
            EXPECT_EQ(traffic(c), firstPass[c.id]) << c.id << " is polled once";
        }
    }
    source->stop();
}

TEST(OrvaneDeviceSourceTest, PressedKeysAreReleasedBeforeThePollersStop) {
    ModbusTestServer server;
    fill(server, 1);
    PassScheduler passes;
    const auto source = OrvaneDeviceSource::fromDocument(
        nlohmann::json::parse(documentFor({{"m", server.port()}})), passes.seams());
    ASSERT_TRUE(source);
    // A press before the start is dropped, not remembered. If it were kept, the function list
    // below would hold more than two coil writes.
    source->press("dev:m:C1:bool");
    source->release("dev:m:C1:bool");
    EXPECT_TRUE(server.requests().empty()) << "before the first poll nothing is written";

    source->start();
    // Once the next pass is pending the first has connected and read, so the press that follows is
    // accepted.
    auto pass = passes.next("m");
    source->press("dev:m:C1:bool");
    // Stopping with a key held queues its release behind the press. Both go out in the pass
    // already pending, which has to be run by hand here.
    source->stop();
    pass.run();
    // The stopped pass closes its link and asks for no further pass; wait for the writes by
    // one more task on the same queue.
    pass.queue->sync([] {});
    std::vector<std::uint8_t> functions;
    for (const auto& request : server.requests()) {
        functions.push_back(request.function);
    }
    // Functions 1, 4 and 3 are the first pass reading coils, input registers and holding
    // registers. The two 5s write the single coil on and then off. No read follows them, so the
    // stopped pass only empties its queue.
    EXPECT_EQ(functions, (std::vector<std::uint8_t>{1, 4, 3, 5, 5}));
    EXPECT_EQ(server.coil(0), false) << "the held key was let go";
}

TEST(OrvaneDeviceSourceTest, DocumentsWithoutUsableTagsGiveNoSource) {
    // In turn: no tags at all, a tag for an unlisted device, a word address used as a Boolean, and
    // a tag without any device list. With nothing to poll, no source is made.
    for (const char* document : {
             R"({"devices":[{"id":"a","driver":"s7","host":"h"}]})",
             R"({"devices":[{"id":"a","driver":"s7","host":"h"}],
                 "tags":[{"source":{"kind":"device","device":"b","address":"M0.0","type":"bool"}}]})",
             R"({"devices":[{"id":"a","driver":"s7","host":"h"}],
                 "tags":[{"source":{"kind":"device","device":"a","address":"MW0","type":"bool"}}]})",
             R"({"tags":[{"source":{"kind":"device","device":"a","address":"M0.0","type":"bool"}}]})"}) {
        EXPECT_FALSE(OrvaneDeviceSource::fromDocument(nlohmann::json::parse(document))) << document;
    }
}

TEST(OrvaneDeviceSourceTest, TheDeviceTestReadsOneTagOrSaysWhy) {
    ModbusTestServer server;
    fill(server, 7);
    const auto device = OrvaneDevice::make("k", "", OrvaneDevice::Driver::modbusTcp, "127.0.0.1",
                                           server.port(), 1, 0, 1, 1000);
    using T = OrvaneDeviceType;
    // The answer is either the value or a text that says why there is none. HR9 gets the device's
    // own refusal, Modbus exception 2 for an illegal address, while C1 as a float fails on the
    // type rule.
    EXPECT_EQ(OrvaneDeviceSource::test(device, OrvaneDeviceTag::make("k", "HR1", T::integer, false)),
              (std::variant<double, std::string>(7.0)));
    EXPECT_EQ(OrvaneDeviceSource::test(device, OrvaneDeviceTag::make("k", "HR9", T::integer, false)),
              (std::variant<double, std::string>(
                  std::string("adresa mimo rozsah zařízení (Modbus výjimka 2)"))));
    EXPECT_EQ(OrvaneDeviceSource::test(device, OrvaneDeviceTag::make("k", "C1", T::floating, false)),
              (std::variant<double, std::string>(
                  std::string("Cívka a diskrétní vstup jsou jen BOOL."))));
    const auto s7 = OrvaneDevice::make("p", "", OrvaneDevice::Driver::s7, "127.0.0.1", 1, 1, 0, 1,
                                       1000);
    // The result is the address message rather than a connection problem, so a mistyped address is
    // reported as such even for a device that cannot be reached.
    EXPECT_EQ(OrvaneDeviceSource::test(s7, OrvaneDeviceTag::make("p", "DB1.DBX0.9", T::boolean, false)),
              (std::variant<double, std::string>(
                  std::string("Adresa „DB1.DBX0.9“: bit musí být 0–7 (DB1.DBX0.0)."))));
}

TEST(OrvaneDeviceSourceTest, TheHostKeepsReplacesAndStopsItsDevicesWithTheDocument) {
    ModbusTestServer server;
    fill(server, 3);
    PassScheduler passes;
    QvnProject project{QvnProject::newProjectRoot(std::nullopt)};
    OrvaneHost host(project);
    host.setDeviceSeams(passes.seams());
    // Only stores the document. The host compares it with its running source when it is next asked
    // for values or a page, hence the call after each change.
    const auto setDocument = [&](const std::string& text) {
        host.project().setOrvaneDocument(testing_support::bytes(text));
    };
    setDocument(documentFor({{"m", server.port()}}));
    host.refreshDevices();
    EXPECT_FALSE(host.devices()) << "no polling before a page runs";
    host.loadMessage("run", "light");
    const auto first = host.devices();
    ASSERT_TRUE(first);
    // The server serves one connection at a time: a replaced source's last pass closes its
    // link, so that the next one is served at once.
    PassScheduler::Pass pending = passes.next("m");

    auto changedPage = nlohmann::json::parse(documentFor({{"m", server.port()}}));
    changedPage["pages"].push_back({{"id", "p2"}});
    setDocument(changedPage.dump());
    host.valuesMessage();
    // The source depends on devices and tags alone. Replacing it for a page edit would break the
    // connections for nothing.
    EXPECT_EQ(host.devices(), first) << "a page change keeps the running source";

    setDocument(documentFor({{"m", server.port()}}, 700));
    host.valuesMessage();
    ASSERT_TRUE(host.devices());
    EXPECT_NE(host.devices(), first) << "a new cycle replaces it";
    // The replaced source is already stopped when the host switches, so a late write through it is
    // refused.
    EXPECT_EQ(first->write("dev:m:C1:bool", 1), OrvaneWriteError::notConnected());
    // The old source's pending pass must run first to free the server's single connection. The
    // pass fetched next then belongs to the new source, because a stopped one asks for no more.
    pending.run();
    pending = passes.next("m");

    const auto second = host.devices();
    setDocument(documentFor({{"m", server.port()}}, 700, true));
    host.valuesMessage();
    EXPECT_NE(host.devices(), second) << "a new swap flag is a new tag key";
    pending.run();
    // The result is not needed; the call waits until the newest source has finished its first
    // pass.
    passes.next("m");

    host.loadMessage("edit", "light");
    EXPECT_FALSE(host.devices()) << "the editor polls nothing";
}

// On real queues, so that a dropped source's pollers run their last pass themselves: each must
// end its thread, however often the page switches between run and edit or closes.
TEST(OrvaneDeviceSourceTest, PollersOfADroppedSourceEndTheirThreads) {
    std::map<std::string, ModbusTestServer> servers;
    std::map<std::string, std::uint16_t> ports;
    for (const char* id : {"a", "b"}) {
        fill(servers[id], 5);
        ports[id] = servers[id].port();
    }
    QvnProject project{QvnProject::newProjectRoot(std::nullopt)};
    project.setOrvaneDocument(testing_support::bytes(documentFor(ports, 100)));
    // Counted after the servers are up, so that whatever threads they use are part of the
    // baseline.
    const std::size_t before = threadCount();
    {
        // The inner block destroys the host while its last source is still polling, so closing is
        // tested as well as switching.
        OrvaneHost host(project);
        for (int round = 0; round < 5; ++round) {
            host.loadMessage("run", "light");
            ASSERT_TRUE(host.devices());
            host.loadMessage("edit", "light");
            ASSERT_FALSE(host.devices());
        }
        host.loadMessage("run", "light");
        // An explicit stop must not prevent a later run from starting the devices again.
        host.stopDevices();
        host.loadMessage("run", "light");
        ASSERT_TRUE(host.devices()) << "the host goes away while its devices poll";
    }
    // Threads end a little after their source is dropped, so the count is awaited rather than read
    // once. Fewer than before is also accepted.
    EXPECT_LE(awaitThreadsAtMost(before), before);
}

} // namespace
} // namespace tarvik
