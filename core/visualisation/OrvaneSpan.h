#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace tarvik {

/// One contiguous read range in the unit of its area: bits, registers or bytes.
struct OrvaneSpan {
    std::int64_t start = 0;
    std::int64_t count = 0;

    bool operator==(const OrvaneSpan&) const = default;

    /// Spans covering the (start, size) ranges: touching and overlapping ranges share a span
    /// as long as it stays within maxCount; a gap always starts a new one.
    static std::vector<OrvaneSpan> merge(std::vector<std::pair<std::int64_t, std::int64_t>> ranges,
                                         std::int64_t maxCount);
};

} // namespace tarvik
