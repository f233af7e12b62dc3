#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tarvik {

class BlockCatalog;
class QvnProject;

/// One block output that the signal graph can chart.
struct GraphSignal {
    /// The block's ID, 0 when it is missing or no number.
    std::int64_t moduleID = 0;
    /// The output's index among the block's outputs.
    int pin = 0;
    /// The block's NAME, ".", the output's label ("T1.Q").
    std::string name;
    std::string pinLabel;

    /// The signal key: block ID and output index in decimal, joined by "." ("12.0").
    std::string key() const;
    static std::string key(std::int64_t moduleID, int pin);

    bool operator==(const GraphSignal&) const = default;
};

/// The outputs of the project's blocks outside macro pages on the project's profile, sorted by
/// name in the order users read names; equal names keep block order, then output order.
std::vector<GraphSignal> graphSignals(QvnProject& project, const BlockCatalog& catalog);

} // namespace tarvik
