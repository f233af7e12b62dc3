#pragma once

#include "compiler/CompileContext.h"
#include "compiler/FlatModule.h"
#include "compiler/RecordEncoder.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace tarvik {

/// The record encoder of the board programs: picks the encoder of each block type (counted
/// blocks, the special layouts, the generic layout-driven encoder) and gives each thread a
/// flow emitter for its If and Switch blocks.
class BlockEncoder final : public RecordEncoder {
public:
    /// The highest function id that leaves the header's flag bits free.
    static constexpr int maxFunctionId = 1023;

    /// The encoder the compiler uses for real boards.
    static const BlockEncoder& shared();

    std::optional<std::vector<std::uint16_t>> blockRecord(const FlatModule& module,
                                                          CompileContext& context) const override;
    std::unique_ptr<FlowEncoder> flowEncoder() const override;

    /// The record that follows the block's code layout, with the type rules of the layout
    /// blocks (timers, switches, texts, variable groups ...).
    static std::vector<std::uint16_t> layoutRecord(const FlatModule& module,
                                                   CompileContext& context, int functionId);
};

} // namespace tarvik
