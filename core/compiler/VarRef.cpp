/*
 * Packs a variable's address into one operand word: bit 3 of word 10 gives 10 + 768 = 0x030A, and
 * int word 10 gives 0x100A.
 */
#include "compiler/VarRef.h"

namespace tarvik {

std::uint16_t VarRef::operand() const {
    switch (kind) {
    case Kind::bit:
        return static_cast<std::uint16_t>(index + 256 * bit);
    case Kind::integer:
        return static_cast<std::uint16_t>(0x1000 + index);
    case Kind::longInt:
        return static_cast<std::uint16_t>(0x2000 + index);
    case Kind::floating:
        return static_cast<std::uint16_t>(0x3000 + index);
    }
    return 0;
}

} // namespace tarvik
