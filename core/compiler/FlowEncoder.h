#pragma once

#include "compiler/CompileContext.h"
#include "compiler/FlatModule.h"

#include <cstdint>
#include <span>
#include <vector>

namespace tarvik {

/// Writes the flow-control records (If, Else, EndIf, Switch, Case, Default, EndSwitch) of one
/// program thread into that thread's code and patches their jumps. One object per thread.
class FlowEncoder {
public:
    virtual ~FlowEncoder() = default;
    /// Called once with the thread's flow blocks in order, before any code is written.
    virtual void collectCases(std::span<const FlatModule* const> modules) = 0;
    /// Appends the record of one flow block to the thread's code.
    virtual void emit(const FlatModule& module, CompileContext& context,
                      std::vector<std::uint8_t>& code) = 0;
    /// Called after the thread's last block; reports flow blocks still open.
    virtual void finish(CompileContext& context, std::vector<std::uint8_t>& code) = 0;
};

} // namespace tarvik
