// A running simulator of logic blocks and flow control allocates nothing per tick once warm.
// The counting operator new below replaces the global one for this test program only; under
// the address sanitizer, which owns operator new itself, the test is skipped.

#include "SimulatorFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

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

} // namespace
} // namespace tarvik
