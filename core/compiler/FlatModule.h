#pragma once

#include "catalog/BlockDef.h"
#include "compiler/ModuleKey.h"
#include "compiler/PinValue.h"
#include "project/QvnModule.h"
#include "project/QvnPin.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik {

/// One named output of one flat block: where a wire takes its value from.
struct OutputAddress {
    static constexpr std::size_t unknownPosition = static_cast<std::size_t>(-1);

    ModuleKey key;
    /// "v" + output number, or "h:" + name for a hidden state word.
    std::string out;
    /// Position in the compile context's `flat` of a block with this key, when the flattening
    /// knew it: the passes then reach the block without searching for its key. No part of the
    /// address itself.
    std::size_t flatPosition = unknownPosition;

    bool operator==(const OutputAddress& other) const {
        return key == other.key && out == other.out;
    }
};

/// Where the value of an input or parameter pin comes from: an output of a flat block, or the
/// values of the pin element whose own value it takes (an unwired pin of a macro block, seen
/// from inside), read when the project was flattened and kept with the resolvers' tables.
struct Resolved {
    OutputAddress wire;
    const PinValue* constant = nullptr;

    bool isWire() const { return constant == nullptr; }
    static Resolved fromWire(OutputAddress address) { return {std::move(address), nullptr}; }
    static Resolved fromConstant(const PinValue& pin) { return {{}, &pin}; }
};

/// Answers where input pin `pin` (isParam false) or parameter pin `pin` gets its value.
using PinResolver = std::function<std::optional<Resolved>(std::int64_t pin, bool isParam)>;

/// One block of the flattened program.
struct FlatModule {
    ModuleKey key;
    /// ModuleKeyHash of `key`, taken as the key was made: indexing the blocks then reads no
    /// key from the heap.
    std::size_t keyHash = 0;
    /// The block's element, borrowed from the project of the compile context that made the
    /// block: that project owns it.
    QvnModule module;
    /// The definition's type, "?" when the catalog does not know the GUID; refers to the
    /// catalog, which outlives every compilation.
    std::string_view type;
    const BlockDef* def = nullptr;
    std::int64_t thread = 0;
    /// The NAME of each enclosing macro block followed by ".", outermost first. Like the block's
    /// NAME, read once when it was flattened and kept with the resolvers' tables.
    std::string_view prefix;
    std::string_view name;
    /// Refers to tables of the compile context that made the block; valid while it lives.
    PinResolver resolve;
    /// The element's input, parameter and output pins, counted once when it was flattened.
    std::array<std::uint32_t, 3> pinCounts{};
    /// The element's input pins, then its parameter pins, read when it was flattened; kept with
    /// the resolvers' tables.
    std::span<const PinValue> pinValues;

    std::size_t pinCount(PinKind kind) const { return pinCounts[static_cast<std::size_t>(kind)]; }

    /// The block as messages name it: the macro path prefix and its NAME.
    std::string label() const {
        std::string text;
        text.reserve(prefix.size() + name.size());
        return text.append(prefix).append(name);
    }
};

} // namespace tarvik
