#pragma once

#include "simulator/CompiledBlock.h"
#include "simulator/PinState.h"
#include "simulator/SimModule.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tarvik {

/// The compiled forms of a simulator's blocks, with the operands they read, the constants
/// those point to and the cells their behaviours keep, each kept in one array in module order,
/// so that a thread's run walks them forward. Built once; the addresses it hands out stay valid
/// while it lives, moves included.
class KernelTable {
public:
    KernelTable() = default;
    /// Compiles each module whose behaviour has a kernel, that mirrors no output to a board
    /// variable and whose inputs ("En" included) and named pins are all constants or linked
    /// wires. The modules' wires must be linked and their behaviours attached. A compiled
    /// block keeps its behaviour's memory in the table's cells, its BlockState stays empty.
    explicit KernelTable(const std::vector<SimModule*>& modules);
    KernelTable(const KernelTable&) = delete;
    KernelTable& operator=(const KernelTable&) = delete;
    KernelTable(KernelTable&&) = default;
    KernelTable& operator=(KernelTable&&) = default;

    /// The compiled form of modules[index]; nullptr when it runs through its behaviour. The
    /// forms of modules next to each other lie next to each other.
    const CompiledBlock* block(std::size_t index) const;
    /// Takes an input's new constant into the operand that reads it, if one does.
    void constantChanged(const SimInput& input);
    /// Zeroes the memory of every compiled block, as a reset clears a BlockState.
    void clearCells();

private:
    /// A constant input, the operand holding its copy and, for an "En" input, the block it
    /// enables.
    struct ConstantInput {
        const SimInput* input;
        CompiledOperand* operand;
        CompiledBlock* enables;
    };

    static bool compilable(const SimModule& module);
    /// The input's inverted mark and the output it reads, or a copy of its constant (to which
    /// the caller points the operand once it lies at its final address).
    static CompiledOperand operandOf(const SimInput& input);
    /// The block checks its "En" operand only while the operand can be false.
    static void updateEnable(CompiledBlock& block, const CompiledOperand& enable);

    std::vector<CompiledBlock> m_blocks;
    std::vector<CompiledOperand> m_operands;
    std::vector<ConstantInput> m_constants;
    std::vector<std::int64_t> m_cells;
    /// Per module, its compiled form in `m_blocks`; nullptr when it has none.
    std::vector<const CompiledBlock*> m_blockOf;
};

} // namespace tarvik
