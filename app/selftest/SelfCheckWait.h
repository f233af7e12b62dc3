#pragma once

#include <chrono>
#include <functional>

namespace tarvik {

/// Tests the condition until it holds or the time is up, letting the event loop run for one
/// step between two tests, so that servers, monitors and timers move on meanwhile; the result
/// is the last test.
bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit,
               std::chrono::milliseconds step);

} // namespace tarvik
