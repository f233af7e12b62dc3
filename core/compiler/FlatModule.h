#pragma once

#include "catalog/BlockDef.h"
#include "project/QvnModule.h"
#include "project/QvnPin.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tarvik {

/// The IDs of the macro blocks around a block, outermost first, then the block's own ID.
using ModuleKey = std::vector<std::int64_t>;

/// Hashes a key path for the compiler's tables. Not noexcept on purpose: the standard library
/// then keeps each key's hash in its table node, and a search compares hashes before it reads
/// a key from the heap.
struct ModuleKeyHash {
    std::size_t operator()(const ModuleKey& key) const {
        std::size_t hash = key.size();
        for (std::int64_t id : key) {
            hash ^=
                std::hash<std::int64_t>()(id) + 0x9E3779B97F4A7C15ull + (hash << 6) + (hash >> 2);
        }
        return hash;
    }
};

/// One named output of one flat block: where a wire takes its value from.
struct OutputAddress {
    ModuleKey key;
    /// "v" + output number, or "h:" + name for a hidden state word.
    std::string out;

    bool operator==(const OutputAddress&) const = default;
};

/// Where the value of an input or parameter pin comes from: an output of a flat block, or the
/// pin element whose own value it takes (an unwired pin of a macro block, seen from inside).
struct Resolved {
    OutputAddress wire;
    std::optional<QvnPin> constant;

    bool isWire() const { return !constant.has_value(); }
    static Resolved fromWire(OutputAddress address) { return {std::move(address), std::nullopt}; }
    static Resolved fromConstant(QvnPin pin) { return {{}, std::move(pin)}; }
};

/// Answers where input pin `pin` (isParam false) or parameter pin `pin` gets its value.
using PinResolver = std::function<std::optional<Resolved>(std::int64_t pin, bool isParam)>;

/// One block of the flattened program.
struct FlatModule {
    ModuleKey key;
    QvnModule module;
    /// The definition's type, "?" when the catalog does not know the GUID.
    std::string type;
    const BlockDef* def = nullptr;
    std::int64_t thread = 0;
    /// The NAME of each enclosing macro block followed by ".", outermost first.
    std::string prefix;
    /// Refers to tables of the compile context that made the block; valid while it lives.
    PinResolver resolve;
    /// The element's input, parameter and output pins, counted once when it was flattened.
    std::array<std::uint32_t, 3> pinCounts{};

    std::size_t pinCount(PinKind kind) const { return pinCounts[static_cast<std::size_t>(kind)]; }

    /// The block as messages name it: the macro path prefix and its NAME.
    std::string label() const { return prefix + module.name(); }
};

} // namespace tarvik
