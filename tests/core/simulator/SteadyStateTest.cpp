// A running simulator of the standard block families and flow control allocates nothing per
// tick once warm.
// The counting operator new below replaces the global one for this test program only; under
// the address sanitizer, which owns operator new itself, the test is skipped.

#include "DeviceProject.h"
#include "SimulatorFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>
#include <string_view>
#include <variant>
#include <vector>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TARVIK_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define TARVIK_ASAN 1
#endif

namespace {

std::atomic<bool> counting{false};
std::atomic<long> allocations{0};

} // namespace

#ifndef TARVIK_ASAN

// GCC pairs the inlined malloc of the replacement new with a delete it cannot see through and
// warns; the pair below is the replacement's own and matches.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

void* operator new(std::size_t size) {
    if (counting.load(std::memory_order_relaxed)) {
        allocations.fetch_add(1, std::memory_order_relaxed);
    }
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
#endif

namespace tarvik {
namespace {

using testing::ProjectBuilder;

TEST(SteadyStateTest, TicksOfLogicAndFlowControlAllocateNothing) {
#ifdef TARVIK_ASAN
    GTEST_SKIP() << "the address sanitizer counts allocations itself";
#endif
    ProjectBuilder b;
    b.add("Src", 1, 0, 0, 4);
    b.add("And", 2, 3, 0, 1);
    b.wire(1, 0, 2, 1);
    b.add("If", 3, 1);
    b.wire(2, 0, 3, 0);
    b.add("RS", 4, 3, 0, 1);
    b.wire(2, 0, 4, 1);
    b.add("Else", 5);
    b.add("Not", 6, 2, 0, 1);
    b.wire(4, 0, 6, 1);
    b.add("EndIf", 7);
    b.add("Switch", 8, 2);
    b.wire(1, 1, 8, 1);
    b.add("Case", 9).node->setAttribute("0..3,7", "VALUE");
    b.add("Copy", 10, 2, 0, 1);
    b.wire(6, 0, 10, 1);
    b.add("Default", 11);
    b.add("Xor", 12, 3, 0, 1);
    b.add("EndSwitch", 13);
    for (std::int64_t id : {2, 4, 6, 8, 10, 12}) {
        testing::setPin(*b.project.module(id), "IN_PINS", 0, "VALUE", "1");
    }
    auto sim = b.build();
    double now = 0;
    for (int i = 0; i < 3; ++i) {
        sim->setUserValue(1, 0, SimValue(i == 1));
        sim->step(now += 101);
    }

    counting = true;
    for (int i = 0; i < 100; ++i) {
        sim->setUserValue(1, 0, SimValue(i % 3 == 0));
        sim->step(now += 101);
    }
    counting = false;
    EXPECT_EQ(allocations.load(), 0);
}

/// The feeder block for an input of that type: an inert variable block whose output the test
/// forces.
std::string_view feederFor(PinDataType type) {
    switch (type) {
    case PinDataType::boolean:
        return "BoolVar";
    case PinDataType::longInt:
        return "LongVar";
    case PinDataType::floating:
        return "FloatVar";
    default:
        return "IntVar";
    }
}

/// A value of the type for tick t and feeder k: negative, zero and positive numbers in turn,
/// repeating every 41 ticks, so that warm ticks walk the same paths again.
SimValue fed(PinDataType type, int t, int k) {
    const int n = (t * 7 + k * 13) % 41 - 20;
    switch (type) {
    case PinDataType::boolean:
        return SimValue(n % 3 == 0);
    case PinDataType::longInt:
        return SimValue(static_cast<std::int32_t>(n * 100000));
    case PinDataType::floating:
        return SimValue(static_cast<float>(n) / 4);
    default:
        return SimValue(static_cast<std::int16_t>(n));
    }
}

TEST(SteadyStateTest, TicksOfTheStandardAndDeviceFamiliesAllocateNothing) {
    // Integer, long, float, comparators, timers, counters, smoothing, heating and switching
    // blocks, then the device blocks, each with every input but its enable fed from a value
    // that changes from tick to tick.
    const char* const types[] = {
        "IAnd", "IOr", "IXor", "INot", "INeg", "IInc", "IAbs", "IAdd", "ISub", "IMul", "Div",
        "ILimiter", "LLimiter", "Int2Bits", "Bits2Int", "LAdd", "LSub", "LAnd", "LOr", "LXor",
        "LNot", "LNeg", "LInc", "LAbs", "Shl", "Sar", "Ext", "Ins", "FAdd", "FSub", "FMul", "FDiv",
        "FAbs", "FNeg", "FSin", "FCos", "FASin", "FACos", "FSqrt", "FMod", "Comparator",
        "LComparator", "HystComparator", "InRange", "MCompare", "Timer", "PulseGen", "SinglePulse",
        "DelayFilter", "PulseLen", "Counter", "AdvCounter", "Ramp", "Filter", "Mean", "CalibTransf",
        "Equitherm", "Valve", "WaterRegulator", "Switch2", "Switch8", "ISwitch", "LSwitch",
        "FSwitch", "IDemux", "LDemux", "FDemux", "Set", "SetIdx", "Move", "Trigger",
        // The bus, radio, sensor and robot car blocks.
        "I2CWriteN", "I2CReadN", "MicrobitRadioSend", "MicrobitRadioRecv", "DHT22", "Encoder",
        "MicrobitButtons", "MicrobitMotion", "MicrobitSound", "CutebotMotors", "CutebotDrive",
        "CutebotTurn", "CutebotWheels", "CutebotLeds", "CutebotLine", "CutebotSonar",
        "CutebotServo"};
    testing::DeviceProject p;
    struct Feeder {
        std::int64_t id;
        PinDataType type;
    };
    std::vector<Feeder> feeders;
    std::vector<std::int64_t> blocks;
    for (const char* type : types) {
        const std::int64_t block = p.add(type);
        blocks.push_back(block);
        const BlockDef& def = *testing::shippedCatalog().blockOfType(type);
        int input = 0;
        for (const PinDef& pin : def.pins) {
            if (pin.kind != PinKind::input) {
                continue;
            }
            const int count = pin.variable ? std::max(0, pin.defaultCount.value_or(1)) : 1;
            for (int i = 0; i < count; ++i, ++input) {
                if (pin.abbr == "En") {
                    continue;
                }
                const std::int64_t feeder = p.add(feederFor(pin.type));
                feeders.push_back({feeder, pin.type});
                p.wire(feeder, 0, block, input);
            }
        }
    }
    Simulator& sim = p.sim();
    for (std::int64_t block : blocks) {
        const SimModule& module = *sim.module(block);
        ASSERT_NE(module.behaviour, nullptr) << module.type;
        for (const SimInput& input : module.inputs) {
            EXPECT_TRUE(input.label == "En" || std::holds_alternative<SimWire>(input.source))
                << module.type << " " << input.label;
        }
    }
    const auto tick = [&](int t) {
        for (std::size_t k = 0; k < feeders.size(); ++k) {
            sim.setUserValue(feeders[k].id, 0, fed(feeders[k].type, t, static_cast<int>(k)));
        }
        p.tick();
    };
    for (int t = 0; t < 82; ++t) {
        tick(t);
    }

    // The warm ticks above still run under the sanitizers, which check every family's
    // arithmetic on these inputs.
#ifdef TARVIK_ASAN
    GTEST_SKIP() << "the address sanitizer counts allocations itself";
#endif
    allocations = 0;
    counting = true;
    for (int t = 82; t < 164; ++t) {
        tick(t);
    }
    counting = false;
    EXPECT_EQ(allocations.load(), 0);
}

} // namespace
} // namespace tarvik
