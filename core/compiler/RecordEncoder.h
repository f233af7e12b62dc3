#pragma once

#include "compiler/CompileContext.h"
#include "compiler/FlatModule.h"
#include "compiler/FlowEncoder.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace tarvik {

/// Encodes the blocks of a thread as records of 16-bit words: the block records of ordinary
/// blocks, and a flow encoder per thread for the flow-control blocks. The compiler driver asks
/// it for every block of every thread, in order.
class RecordEncoder {
public:
    virtual ~RecordEncoder() = default;
    /// The record of one block that is not a flow block; none when it emits no code.
    virtual std::optional<std::vector<std::uint16_t>>
    blockRecord(const FlatModule& module, CompileContext& context) const = 0;
    /// A fresh flow encoder for one thread.
    virtual std::unique_ptr<FlowEncoder> flowEncoder() const = 0;

    /// An encoder that writes no code at all.
    static const RecordEncoder& none();
};

} // namespace tarvik
