#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tarvik {

/// One pin of a macro's interface: its name, its one-letter TYPE code ("1" Bool, "I" Int,
/// "L" Long, "F" Float) and, for a pin read from or kept on a block, the index of that pin.
struct MacroPin {
    std::string name;
    std::string type;
    /// The index of the existing interface pin this one continues, so that it keeps its wires.
    std::optional<int> origin;

    bool operator==(const MacroPin&) const = default;
};

/// A macro's whole interface, the three lists in the order blocks store their pin groups.
struct MacroInterface {
    std::vector<MacroPin> inputs;
    std::vector<MacroPin> params;
    std::vector<MacroPin> outputs;

    bool operator==(const MacroInterface&) const = default;
};

} // namespace tarvik
