/*
 * Combines read ranges into spans in a single pass over the sorted list, comparing each range only
 * with the last span made.
 */
#include "visualisation/OrvaneSpan.h"

#include <algorithm>

namespace tarvik {

std::vector<OrvaneSpan> OrvaneSpan::merge(std::vector<std::pair<std::int64_t, std::int64_t>> ranges,
                                          std::int64_t maxCount) {
    std::sort(ranges.begin(), ranges.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first < b.first : a.second > b.second;
    });
    std::vector<OrvaneSpan> spans;
    for (const auto& [start, size] : ranges) {
        if (!spans.empty()) {
            OrvaneSpan& last = spans.back();
            // Touching counts: (0, 4), (4, 2), (10, 1) with maxCount 8 give the spans (0, 6) and
            // (10, 1). A range that would push the span over maxCount starts its own, even if it
            // overlaps, and is never split.
            if (start <= last.start + last.count) {
                const std::int64_t merged =
                    std::max(last.start + last.count, start + size) - last.start;
                if (merged <= maxCount) {
                    last.count = merged;
                    continue;
                }
            }
        }
        spans.push_back({start, size});
    }
    return spans;
}

} // namespace tarvik
