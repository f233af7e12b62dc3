#pragma once

#include "core/compiler/RecordFixture.h"
#include "simulation/SimulationClock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>

#include <chrono>
#include <functional>

namespace tarvik::test {

/// A clock that stands still until the test moves it, and counts how often it is read.
class FakeClock : public SimulationClock {
public:
    std::chrono::nanoseconds now() const override {
        ++reads;
        return time;
    }
    void advance(std::chrono::milliseconds by) { time += by; }

    std::chrono::nanoseconds time{std::chrono::hours(5)};
    mutable int reads = 0;
};

/// Runs the event loop until the condition holds or a minute passes (a safety net far beyond
/// what the work takes even on a busy machine); the condition's value.
inline bool eventually(const std::function<bool()>& condition) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > 60'000) {
            return false;
        }
        QTest::qWait(1);
    }
    return true;
}

/// Runs the event loop until the run loop has read the clock `reads` more times: with the clock
/// standing still, every cycle after the first of them sees the same time.
inline bool clockReadsMore(const FakeClock& clock, int reads = 4) {
    const int until = clock.reads + reads;
    return eventually([&] { return clock.reads >= until; });
}

/// A project over the shipped catalog from MODULE elements (type names in GUID).
inline QvnProject simulationProject(std::string_view modules, std::string_view wires = "") {
    return testing::fixtureProject(testing::projectXml(modules, wires));
}

} // namespace tarvik::test
