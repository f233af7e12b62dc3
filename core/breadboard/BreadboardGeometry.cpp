/*
 * Translates between holes and positions in the breadboard drawing. The search in nearestHole
 * measures against the same point function that places a hole, so the pointer snaps to where holes
 * are drawn. Both the search and the full list take their holes from columnHoles, whose
 * top-to-bottom order decides ties and the order of the list.
 */
#include "breadboard/BreadboardGeometry.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

namespace tarvik::BreadboardGeometry {

namespace {

constexpr const char* rowLetters[10] = {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J"};

/// The holes of one column in the order the pointer search and the board list visit them.
std::vector<BreadboardHole> columnHoles(std::int64_t column) {
    std::vector<BreadboardHole> holes;
    holes.reserve(14);
    holes.push_back(BreadboardHole::topPlus(column));
    holes.push_back(BreadboardHole::topMinus(column));
    for (const char* letter : rowLetters) {
        holes.push_back(BreadboardHole::row(letter, column));
    }
    holes.push_back(BreadboardHole::bottomPlus(column));
    holes.push_back(BreadboardHole::bottomMinus(column));
    return holes;
}

double rowYOf(const std::string& letter) {
    if (letter.size() == 1) {
        const int upper = std::toupper(static_cast<unsigned char>(letter[0]));
        if (upper >= 'A' && upper <= 'J') {
            return rowY[upper - 'A'];
        }
    }
    return rowY[2];
}

} // namespace

// Column 1 lies at 36 and each further one 14 to the right, so column 5 is at 36 + 14 * 4 = 92.
// Columns below 1 or above 30 are drawn at the nearest edge.
double columnX(std::int64_t column) {
    return firstColumnX +
           pitch * static_cast<double>(std::clamp<std::int64_t>(column, 1, columns) - 1);
}

BreadboardPoint point(const BreadboardHole& hole) {
    const double x = columnX(hole.column);
    switch (hole.kind) {
    case BreadboardHole::Kind::topPlus:
        return {x, topPlusY};
    case BreadboardHole::Kind::topMinus:
        return {x, topMinusY};
    case BreadboardHole::Kind::bottomPlus:
        return {x, bottomPlusY};
    case BreadboardHole::Kind::bottomMinus:
        return {x, bottomMinusY};
    case BreadboardHole::Kind::row:
        break;
    }
    return {x, rowYOf(hole.letter)};
}

std::optional<BreadboardHole> nearestHole(BreadboardPoint at, double radius) {
    // Limit before converting, so that a pointer far off the board still searches an edge.
    const double steps = std::round(std::clamp((at.x - firstColumnX) / pitch, -1.0, 1.0 * columns));
    // An x of 95 is 4.2 steps from the first column, rounds to 4 and gives column 5. A NaN x
    // searches column 1, but its distances are NaN too, never compare as closer, and no hole is
    // returned.
    const std::int64_t column =
        std::isnan(steps)
            ? 1
            : std::clamp<std::int64_t>(static_cast<std::int64_t>(steps) + 1, 1, columns);
    const double dx = at.x - columnX(column);
    std::optional<BreadboardHole> result;
    double best = radius;
    for (BreadboardHole& hole : columnHoles(column)) {
        const double dy = at.y - point(hole).y;
        const double d = std::sqrt(dx * dx + dy * dy);
        if (d < best) {
            best = d;
            result = std::move(hole);
        }
    }
    return result;
}

const std::vector<BreadboardHole>& allHoles() {
    // Built on the first call and kept for the rest of the program, so the returned reference
    // stays valid.
    static const std::vector<BreadboardHole> holes = [] {
        std::vector<BreadboardHole> all;
        for (int column = 1; column <= columns; ++column) {
            const auto one = columnHoles(column);
            all.insert(all.end(), one.begin(), one.end());
        }
        return all;
    }();
    return holes;
}

} // namespace tarvik::BreadboardGeometry
