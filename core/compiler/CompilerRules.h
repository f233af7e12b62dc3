#pragma once

#include "compiler/CompileContext.h"

#include <cstddef>
#include <string>
#include <vector>

namespace tarvik {

/// What the chosen board and its firmware can run: own-firmware and micro:bit blocks, add-on
/// profiles, board pin numbers, the Uno-class firmware's contents and memory, the program size
/// and two wiring rules. Each rule only adds errors; they run in a fixed order.
class CompilerRules {
public:
    /// Blocks with memory (timers, counters, pulses ...) that fit the Uno-class firmware.
    static constexpr int unoMemoryBlocks = 32;
    static constexpr int unoMemoryWeight = 128;

    /// The errors of every rule, in rule order, for a program image of that many bytes.
    static std::vector<std::string> check(CompileContext& context, std::size_t imageLength);
};

} // namespace tarvik
