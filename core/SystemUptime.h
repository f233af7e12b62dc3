#pragma once

#include <chrono>
#include <optional>

namespace tarvik {

/// How long the system has been up; none when the system does not say.
std::optional<std::chrono::seconds> systemUptime();

} // namespace tarvik
