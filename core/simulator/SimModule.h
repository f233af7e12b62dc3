#pragma once

#include "catalog/BlockDef.h"
#include "compiler/VarRef.h"
#include "project/CatalogView.h"
#include "project/XmlNode.h"
#include "simulator/BlockState.h"
#include "simulator/CompiledBlock.h"
#include "simulator/PinState.h"
#include "simulator/PinStates.h"
#include "simulator/PlcMemory.h"
#include "simulator/SimValue.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace tarvik {

class BlockContext;
struct SimModule;

/// What one block type does when it runs: reads pins and writes outputs through the context.
using Behaviour = void (*)(BlockContext&);

/// Output `pin` of the module with id `moduleID`.
struct SimWire {
    std::int64_t moduleID = 0;
    int pin = 0;

    bool operator==(const SimWire&) const = default;
};

/// Where an input takes its value from: a fixed value, another module's output or a board
/// variable.
using SimSource = std::variant<SimValue, SimWire, VarRef>;

/// One input or parameter pin of a module.
struct SimInput {
    SimInput() = default;
    SimInput(std::string label, PinDataType type, SimSource source, bool inverted = false)
        : source(std::move(source)), inverted(inverted), type(type), label(std::move(label)) {}

    // What a read of the pin needs comes first, so that it touches one cache line.
    /// The only field that changes while a simulator runs: a user may replace a constant,
    /// through Simulator::setInputValue, which keeps the block's compiled form in step.
    SimSource source;
    /// The output a wire source names (nullptr when it does not exist) and, further down, the
    /// module it belongs to; the simulator links both once when it is built.
    const PinState* driverOutput = nullptr;
    /// A bool read through the pin is negated where a block honours the mark.
    bool inverted = false;
    PinDataType type = PinDataType::boolean;
    SimModule* driver = nullptr;
    std::string label;

    /// The current value: a constant with error 0, the driving output with its error (the
    /// zero of the pin's type when that output does not exist), a variable from the memory
    /// (the zero without one). Never converted to the pin's type.
    PinState value(const PlcMemory* memory) const;
};

/// A flow-control jump of a module decoded from a program image; targets are positions in
/// its thread's module list, and a target at or past the end ends the thread's run.
struct SimJump {
    /// One row of a switch table: selectors lo...hi go to target.
    struct Range {
        int lo = 0;
        int hi = 0;
        std::size_t target = 0;

        bool operator==(const Range&) const = default;
    };
    enum class Kind { ifFalse, always, table };

    Kind kind = Kind::always;
    /// The target of ifFalse and always.
    std::size_t target = 0;
    std::vector<Range> ranges;
    std::optional<std::size_t> defaultTarget;
    /// Where a table jumps when its condition is false or nothing matches.
    std::size_t end = 0;

    bool operator==(const SimJump&) const = default;
};

/// The flow-control block types of a project, known by type name.
enum class FlowKind {
    none,
    ifBlock,
    elseBlock,
    endIf,
    switchBlock,
    caseBlock,
    defaultBlock,
    endSwitch
};

/// One block of the running program with its pins, outputs and behaviour state. Owned by its
/// simulator and shared by pointer (thread lists, switch cases, transient writes).
struct SimModule {
    /// What a module is made of; the rest is derived or starts empty.
    struct Setup {
        std::int64_t id = 0;
        /// The block type name; "?" for a block the catalog does not know.
        std::string type;
        /// The block's element: behaviours read their settings from it.
        XmlNodePtr node;
        std::int64_t thread = 0;
        std::int64_t order = 0;
        std::vector<std::int64_t> orderKey;
        std::vector<SimInput> inputs;
        std::vector<SimInput> params;
        std::vector<std::string> outputLabels;
        std::vector<PinDataType> outputTypes;
    };

    /// Derives the zero outputs, hasEnable, isP1 (the enable flag of the block's call layout in
    /// the catalog, else hasEnable) and the flow-control kind.
    SimModule(Setup setup, const CatalogView& catalog);
    SimModule(const SimModule&) = delete;
    SimModule& operator=(const SimModule&) = delete;

    // What every run of the block reads comes first, so that a tick touches few cache lines
    // of each block.
    /// Filled by the simulator from the behaviour registry: the behaviour of `type` (nullptr:
    /// the block is inert), the settings its reader took from the element and, per label the
    /// behaviour reads by name, the first input or else parameter with that label (nullptr
    /// when the block has none).
    Behaviour behaviour = nullptr;
    /// The behaviour's compiled forms, when it has them.
    Kernels kernels;
    std::uint32_t settings = 0;
    FlowKind flow = FlowKind::none;
    /// The first input is labelled "En".
    bool hasEnable = false;
    /// The block's firmware call takes an enable, so a false region skips it.
    bool isP1 = false;
    std::vector<SimInput> inputs;
    /// One per output type; its simulator moves them into its run-order array of outputs, and
    /// the inputs they drive and the compiled blocks point there.
    PinStates outputs;
    std::vector<const SimInput*> namedPins;
    /// Here among the fields every run reads, as the blocks that keep state read it each run.
    /// A block its simulator runs in compiled form keeps its memory in the simulator's kernel
    /// table instead, and this stays empty.
    BlockState state;
    std::vector<PinDataType> outputTypes;
    /// Per output, the board variable it is mirrored to (empty for a project).
    std::vector<std::optional<VarRef>> outputRefs;
    /// Read only when the thread's run reaches a jump, which its run list marks.
    std::optional<SimJump> jump;

    std::int64_t id;
    std::string type;
    XmlNodePtr node;
    std::int64_t thread;
    std::int64_t order;
    std::vector<std::int64_t> orderKey;
    std::vector<SimInput> params;
    std::vector<std::string> outputLabels;

    /// Outputs the user forced, by output index; they survive a reset.
    std::map<int, SimValue> userValues;

    /// Every output back at the zero of its type with error 0, then the user's values.
    void resetOutputs();
};

inline PinState SimInput::value(const PlcMemory* memory) const {
    switch (source.index()) {
    case 0:
        return {std::get<SimValue>(source), 0};
    case 1:
        if (driverOutput != nullptr) {
            return *driverOutput;
        }
        return {SimValue::zero(type), 0};
    default:
        break;
    }
    if (memory == nullptr) {
        return {SimValue::zero(type), 0};
    }
    return {memory->read(std::get<VarRef>(source)), 0};
}

} // namespace tarvik
