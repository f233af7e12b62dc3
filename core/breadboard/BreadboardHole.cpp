/*
 * Derives the texts, electrical nets and moved copies of a hole. A rail is one net along its whole
 * length, so its column appears in the label but not in the net, while a terminal hole's net joins
 * the five rows of its half column. Labels and nets use the column as stored; only shifted limits
 * it to the board.
 */
#include "breadboard/BreadboardHole.h"

#include "breadboard/BreadboardGeometry.h"

#include <algorithm>
#include <cctype>

namespace tarvik {

namespace {

bool isUpperHalf(const std::string& letter) {
    if (letter.size() != 1) {
        return false;
    }
    const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(letter[0])));
    return upper >= 'A' && upper <= 'E';
}

} // namespace

std::string BreadboardHole::label() const {
    const std::string n = std::to_string(column);
    switch (kind) {
    case Kind::topPlus:
        return "+ (horní " + n + ")";
    case Kind::topMinus:
        return "- (horní " + n + ")";
    case Kind::bottomPlus:
        return "+ (dolní " + n + ")";
    case Kind::bottomMinus:
        return "- (dolní " + n + ")";
    case Kind::row:
        break;
    }
    return letter + n;
}

std::string BreadboardHole::netID() const {
    switch (kind) {
    case Kind::topPlus:
        return "rail_top_plus";
    case Kind::topMinus:
        return "rail_top_minus";
    case Kind::bottomPlus:
        return "rail_bottom_plus";
    case Kind::bottomMinus:
        return "rail_bottom_minus";
    case Kind::row:
        break;
    }
    return (isUpperHalf(letter) ? "col_top_" : "col_bottom_") + std::to_string(column);
}

// If the sum overflows, the hole goes to the edge in the direction of the move. Otherwise the sum
// is clamped: column 28 moved by 5 gives 30.
BreadboardHole BreadboardHole::shifted(std::int64_t columns) const {
    std::int64_t moved = 0;
    if (__builtin_add_overflow(column, columns, &moved)) {
        moved = columns < 0 ? 1 : BreadboardGeometry::columns;
    }
    BreadboardHole result = *this;
    result.column = std::clamp<std::int64_t>(moved, 1, BreadboardGeometry::columns);
    return result;
}

} // namespace tarvik
