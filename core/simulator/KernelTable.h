#pragma once

#include "simulator/CompiledBlock.h"
#include "simulator/PinState.h"
#include "simulator/SimModule.h"

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace tarvik {

/// The compiled forms of a simulator's blocks, with the operands they read, the constants
/// those point to and the cells their behaviours keep, each kept in one array in module order,
/// so that a thread's run walks them forward. Built once; the addresses it hands out stay valid
/// while it lives, moves included.
class KernelTable {
public:
    /// The longest run of settled blocks, which bounds how deep its forms' calls nest where
    /// the compiler does not make them jumps; longer series of them are cut into runs so long.
    static constexpr std::uint16_t maxRun = 64;

    KernelTable() = default;
    /// Compiles each module whose behaviour has a kernel, that steers no flow, mirrors no
    /// output to a board variable and whose inputs ("En" included) and named pins are all
    /// constants or linked wires. The modules' wires must be linked and their behaviours
    /// attached. A compiled block keeps its behaviour's memory in the table's cells, its
    /// BlockState stays empty. A block whose data inputs are settled (SettledKernels) runs its behaviour's settled form;
    /// consecutive ones of a thread run as runs (CompiledBlock::runLength).
    explicit KernelTable(const std::vector<SimModule*>& modules);
    KernelTable(const KernelTable&) = delete;
    KernelTable& operator=(const KernelTable&) = delete;
    KernelTable(KernelTable&&) = default;
    KernelTable& operator=(KernelTable&&) = default;

    /// The compiled form of modules[index]; nullptr when it runs through its behaviour. The
    /// forms of modules next to each other lie next to each other.
    const CompiledBlock* block(std::size_t index) const;
    /// The form that runs `block`, one of this table's, without the rest of its run.
    Kernel alone(const CompiledBlock& block) const;
    /// Takes an input's new constant into the operand that reads it, if one does.
    void constantChanged(const SimInput& input);
    /// Told that the user forced `output` to `value`: a block's settled first output forced to
    /// a value of another type is no longer settled, nor is what it feeds, until it is forced
    /// to its own type again.
    void outputForced(const PinState& output, const SimValue& value);
    /// Zeroes the memory of every compiled block, as a reset clears a BlockState.
    void clearCells();

private:
    /// A constant input, the operand holding its copy, the block reading it and whether it
    /// is that block's "En" input.
    struct ConstantInput {
        const SimInput* input;
        CompiledOperand* operand;
        CompiledBlock* block;
        bool enables;
    };
    /// What decides whether a compiled block runs its settled form.
    struct Settling {
        /// The kernel the block runs unless it is settled.
        Kernel checked = nullptr;
        /// nullptr when the block can never be settled: its behaviour has no settled form, its
        /// first output is not of the form's type, or a data input is wired to anything but
        /// the first output of a block that can be settled and gives the input type.
        Kernel settled = nullptr;
        /// The settled form going on to the next block; set where `settled` is.
        Kernel onward = nullptr;
        PinDataType input = PinDataType::any;
        /// It and every block feeding it, however far back, are settled now.
        bool isSettled = false;
        /// The user forced the first output to a value of another type.
        bool forcedAway = false;
        /// The module before this block's, on the same thread, is compiled too, so that the
        /// block may follow the one before it in a run.
        bool followsOn = false;
        /// The blocks whose data inputs read the first output: m_readers[first, first + count).
        std::size_t firstReader = 0;
        std::size_t readerCount = 0;
    };

    static bool compilable(const SimModule& module);
    /// The input's inverted mark and the output it reads, or a copy of its constant (to which
    /// the caller points the operand once it lies at its final address).
    static CompiledOperand operandOf(const SimInput& input);
    /// The block checks its "En" operand only while the operand can be false.
    static void updateEnable(CompiledBlock& block, const CompiledOperand& enable);
    /// Finds which blocks can be settled and who reads whom; `modules` are the compiled ones,
    /// in m_blocks order.
    void linkSettling(const std::vector<const SimModule*>& modules);
    /// Finds the blocks that are settled now (Settling::isSettled) and gives each its form.
    void settle();
    /// Gives each block the form it runs: the series of consecutive settled blocks without
    /// an "En" to check are cut into runs, whose blocks but the last go on to the next one.
    void linkRuns();

    std::vector<CompiledBlock> m_blocks;
    std::vector<CompiledOperand> m_operands;
    std::vector<ConstantInput> m_constants;
    std::vector<std::int64_t> m_cells;
    /// Per compiled block, in m_blocks order.
    std::vector<Settling> m_settling;
    /// The readers of every block's first output, one block's after another's.
    std::vector<std::size_t> m_readers;
    /// The blocks that can be settled, by their first output.
    std::unordered_map<const PinState*, std::size_t> m_byFirstOutput;
    /// Per module, its compiled form in `m_blocks`; nullptr when it has none.
    std::vector<const CompiledBlock*> m_blockOf;
};

} // namespace tarvik
