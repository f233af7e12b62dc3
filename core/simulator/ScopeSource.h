#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace tarvik {

/// What one oscilloscope channel records: a block's output pin, or a board digital output,
/// digital input or analog input as the running program sees it.
struct ScopeSource {
    enum class Kind { output, digitalOut, digitalIn, analogIn };

    Kind kind = Kind::output;
    /// The block of an `output` source; 0 for board channels.
    std::int64_t moduleID = 0;
    /// The 0-based output pin of an `output` source, else the board channel.
    int index = 0;

    static ScopeSource output(std::int64_t moduleID, int pin) {
        return {Kind::output, moduleID, pin};
    }
    static ScopeSource digitalOut(int channel) { return {Kind::digitalOut, 0, channel}; }
    static ScopeSource digitalIn(int channel) { return {Kind::digitalIn, 0, channel}; }
    static ScopeSource analogIn(int channel) { return {Kind::analogIn, 0, channel}; }

    bool operator==(const ScopeSource&) const = default;
};

} // namespace tarvik

template <> struct std::hash<tarvik::ScopeSource> {
    std::size_t operator()(const tarvik::ScopeSource& source) const noexcept {
        std::size_t seed = std::hash<std::int64_t>{}(source.moduleID);
        for (const std::size_t part :
             {static_cast<std::size_t>(source.kind), static_cast<std::size_t>(source.index)}) {
            seed ^= part + 0x9e3779b97f4a7c15ull + (seed << 6) + (seed >> 2);
        }
        return seed;
    }
};
