#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace tarvik::bench {

/// The sample at that share (0 to 1) of the sorted samples: 0.5 the median, 1 the largest;
/// 0 when there is none.
inline double percentile(std::vector<double> samples, double share) {
    if (samples.empty()) {
        return 0;
    }
    std::sort(samples.begin(), samples.end());
    const auto index = static_cast<std::size_t>(share * static_cast<double>(samples.size() - 1));
    return samples[index];
}

} // namespace tarvik::bench
