#pragma once

#include "compiler/CompileContext.h"

#include <cstdint>
#include <vector>

namespace tarvik {

/// The project's named constants as the board keeps them: three ROM areas (int, long, float)
/// and the operand word of every constant id. Sets `constants` and `projectFloatCount`.
class ProjectConstants {
public:
    /// The ROM areas, little-endian, one entry per constant in document order.
    struct Areas {
        std::vector<std::uint8_t> romInt;
        std::vector<std::uint8_t> romLong;
        std::vector<std::uint8_t> romFloat;
    };

    static constexpr std::uint16_t intBase = 0x9000;
    static constexpr std::uint16_t longBase = 0xA000;
    static constexpr std::uint16_t floatBase = 0xB000;

    static Areas build(CompileContext& context);
};

} // namespace tarvik
