#pragma once

#include "breadboard/BreadboardHole.h"

#include <optional>
#include <vector>

namespace tarvik {

/// A point of the breadboard drawing, in points from its top left corner, y downwards.
struct BreadboardPoint {
    double x = 0;
    double y = 0;

    bool operator==(const BreadboardPoint&) const = default;
};

/// Where the holes of the 30-column breadboard are drawn and how a pointer snaps to one.
namespace BreadboardGeometry {

inline constexpr int columns = 30;
inline constexpr double pitch = 14;
inline constexpr double firstColumnX = 36;
inline constexpr double topPlusY = 20;
inline constexpr double topMinusY = 33;
inline constexpr double rowY[10] = {60, 73, 86, 99, 112, 138, 151, 164, 177, 190};
inline constexpr double bottomPlusY = 217;
inline constexpr double bottomMinusY = 230;

/// The x of a column, clamped to the board.
double columnX(std::int64_t column);
/// The centre of the hole; columns clamped, an unknown row letter drawn at row C.
BreadboardPoint point(const BreadboardHole& hole);
/// The hole strictly closer than `radius` to the point, searching only the nearest column; of
/// two equally close holes the upper one.
std::optional<BreadboardHole> nearestHole(BreadboardPoint point, double radius);
/// All 420 holes: column by column, each from the upper plus rail down to the lower minus rail.
const std::vector<BreadboardHole>& allHoles();

} // namespace BreadboardGeometry

} // namespace tarvik
