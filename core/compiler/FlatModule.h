#pragma once

#include "catalog/BlockDef.h"
#include "compiler/ModuleKey.h"
#include "compiler/PinValue.h"
#include "project/QvnModule.h"
#include "project/QvnPin.h"

#include <cstddef>
#include <cstdint>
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

/// The flattening's scope of a flat block and its element's entry in the flattening's tables;
/// only the flattening knows what they hold.
struct MacroScope;
struct IndexedBlock;

/// The type of a block with that definition: "?" for one the catalog does not know. Refers to
/// the catalog, which outlives every compilation.
inline std::string_view blockType(const BlockDef* def) {
    return def != nullptr ? std::string_view(def->type) : std::string_view("?");
}

/// One block of the flattened program. Every pass walks all of them, so the block keeps only
/// its definition, which most passes ask first, and finds the rest from its scope and element:
/// 24 bytes a block, since a large program's list of blocks outgrows the caches and each pass
/// over it reads all of it again.
struct FlatModule {
    const BlockDef* def = nullptr;
    /// Where the block's key, element, names, pins, thread and wires are found: tables of the
    /// compile context that made the block, valid while it lives.
    const MacroScope* scope = nullptr;
    const IndexedBlock* element = nullptr;

    /// The IDs of the macro blocks around the block, then its own: made from the scope's prefix,
    /// since every pass walks the blocks and a key in each would double what they read.
    ModuleKey key() const;
    /// The block's element, borrowed from the project of the compile context that made the
    /// block: that project owns it.
    const QvnModule& module() const;
    /// The definition's type, "?" when the catalog does not know the GUID.
    std::string_view type() const { return blockType(def); }
    /// The element's input, parameter or output pins, counted once when it was flattened.
    std::size_t pinCount(PinKind kind) const;
    /// The values of the element's input pins, then of its parameter pins, read when it was
    /// flattened; kept with the resolvers' tables.
    std::span<const PinValue> pinValues() const;
    /// The THREAD_ID of the block on the project's own pages that holds it; 0 (no thread) for
    /// one beyond 32 bits, which no profile's thread count reaches.
    std::int32_t thread() const;

    /// Where input pin `pin` (isParam false) or parameter pin `pin` gets its value.
    std::optional<Resolved> resolve(std::int64_t pin, bool isParam) const;
    /// The NAME of each enclosing macro block followed by ".", outermost first, and the block's
    /// own NAME, read once when it was flattened.
    std::string_view prefix() const;
    std::string_view name() const;
    /// The block as messages name it: the macro path prefix and its NAME.
    std::string label() const {
        const std::string_view macros = prefix();
        const std::string_view own = name();
        std::string text;
        text.reserve(macros.size() + own.size());
        return text.append(macros).append(own);
    }
};

} // namespace tarvik
