#pragma once

#include "catalog/BlockDef.h"
#include "compiler/BlockOutput.h"
#include "compiler/CompileContext.h"
#include "compiler/FlatModule.h"

#include <string>
#include <string_view>
#include <vector>

namespace tarvik {

/// The named outputs of flat blocks and their data types: "v" + number for a visible output,
/// "h:" + name for a hidden state word. The lists never hold `any` (it becomes int).
class BlockOutputs {
public:
    using Output = BlockOutput;

    /// Searches stop this deep in chains of "Yes" and "Copy" blocks and answer int.
    static constexpr int maxDepth = 64;

    explicit BlockOutputs(CompileContext& context) : m_context(context) {}

    /// The outputs of a block, in the order the allocation walks them; worked out once per
    /// block of a compilation.
    const std::vector<Output>& outputs(const FlatModule& module);
    /// The type of one named output of the flat block with that key; int when unknown.
    PinDataType outputType(const ModuleKey& key, std::string_view out, int depth = 0);

private:
    std::vector<Output> build(const FlatModule& module);
    /// The type of one named output of a flat block (none: int).
    PinDataType outputTypeOf(const FlatModule* module, std::string_view out, int depth);
    PinDataType sourceType(const FlatModule& module, int pin, int depth);

    CompileContext& m_context;
};

/// The type a layout pin's "dt" names: "Bool", "Long", "Float", anything else int.
PinDataType layoutType(std::string_view dt);

} // namespace tarvik
