#pragma once

#include "macros/MacroBuilder.h"

namespace tarvik {

/// The eight float blocks that limit X to Min...Max as 0.5 * (|X - Min| + Min + Max - |X - Max|),
/// branch-free so that it runs the same every cycle; the limiter and the regulator use it.
struct RangeLimit {
    QvnModule lowDiff;
    QvnModule lowAbs;
    QvnModule highDiff;
    QvnModule highAbs;
    QvnModule addMin;
    QvnModule addMax;
    QvnModule difference;
    QvnModule half;

    /// Places the blocks from grid column + 1 on, in rows row and row + 1.
    static RangeLimit place(MacroBuilder& builder, int column, int row);
    /// Wires X, Min and Max in and sets the factor 0.5.
    void wire(MacroBuilder& builder, const MacroBuilder::Output& x, const MacroBuilder::Output& min,
              const MacroBuilder::Output& max) const;
    /// The limited value.
    MacroBuilder::Output result() const { return {half, 0}; }
};

} // namespace tarvik
