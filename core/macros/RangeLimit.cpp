/*
 * Builds a limiter from arithmetic blocks in two steps: place creates the blocks and returns their
 * handles, then wire connects them, after which result can feed other blocks.
 */
#include "macros/RangeLimit.h"

namespace tarvik {

// Each block is placed after those it reads, so a new X reaches the result within the same cycle.
RangeLimit RangeLimit::place(MacroBuilder& builder, int column, int row) {
    RangeLimit limit;
    limit.lowDiff = builder.place("FSub", column + 1, row);
    limit.lowAbs = builder.place("FAbs", column + 2, row);
    limit.highDiff = builder.place("FSub", column + 1, row + 1);
    limit.highAbs = builder.place("FAbs", column + 2, row + 1);
    limit.addMin = builder.place("FAdd", column + 3, row);
    limit.addMax = builder.place("FAdd", column + 3, row + 1);
    limit.difference = builder.place("FSub", column + 4, row);
    limit.half = builder.place("FMul", column + 5, row);
    return limit;
}

// With Min 0, Max 10 and X 15 the sum is 15 + 0 + 10 - 5 = 20, halved to 10. Min must not exceed
// Max: with Min 10, Max 0 and X 2 the result is 8.
void RangeLimit::wire(MacroBuilder& builder, const MacroBuilder::Output& x,
                      const MacroBuilder::Output& min, const MacroBuilder::Output& max) const {
    builder.connect(x, lowDiff, 1);
    builder.connect(min, lowDiff, 2);
    builder.connect({lowDiff, 0}, lowAbs, 1);
    builder.connect(x, highDiff, 1);
    builder.connect(max, highDiff, 2);
    builder.connect({highDiff, 0}, highAbs, 1);
    builder.connect({lowAbs, 0}, addMin, 1);
    builder.connect(min, addMin, 2);
    builder.connect({addMin, 0}, addMax, 1);
    builder.connect(max, addMax, 2);
    builder.connect({addMax, 0}, difference, 1);
    builder.connect({highAbs, 0}, difference, 2);
    builder.connect({difference, 0}, half, 1);
    builder.setValue(half, 2, "0.5");
}

} // namespace tarvik
