#pragma once

#include "simulator/BlockContext.h"

#include <cstdint>
#include <span>
#include <string_view>

namespace tarvik {

/// A BlockContext for a behaviour that keeps a fixed few numbers, which it addresses by cell
/// number: here each cell lives in the block's BlockState under the behaviour's key for it, as
/// a compiled block's lives in CompiledPins' cells, so that one body serves both.
class CellContext : public BlockContext {
public:
    /// `keys` names the cells in order and outlives the context.
    CellContext(const BlockContext& context, std::span<const std::string_view> keys)
        : BlockContext(context), m_keys(keys) {}

    std::int64_t state(int cell) const { return BlockContext::state(key(cell)); }
    void setState(int cell, std::int64_t value) { BlockContext::setState(key(cell), value); }
    /// True once per false-to-true change of `current`, remembered in the cell.
    bool risingEdge(bool current, int cell) { return BlockContext::risingEdge(current, key(cell)); }

private:
    std::string_view key(int cell) const { return m_keys[static_cast<std::size_t>(cell)]; }

    std::span<const std::string_view> m_keys;
};

} // namespace tarvik
