/*
 * Turns the modules that can be compiled into flat arrays of blocks, operands and constants, and
 * picks the kernel each block runs. The constructor counts, reserves and then fills the arrays,
 * because their elements point at one another. What depends only on the wiring and the behaviours
 * is worked out once in linkSettling; settle then finds which blocks are settled at present, and
 * linkRuns turns that into kernels and run lengths. A later change re-enters at the step it can
 * affect: a constant or forced output of another type at settle, a changed "En" constant at
 * linkRuns.
 */
#include "simulator/KernelTable.h"

#include <algorithm>
#include <limits>
#include <utility>
#include <variant>

namespace tarvik {

namespace {

bool isConstant(const SimInput& input) {
    return std::holds_alternative<SimValue>(input.source);
}

} // namespace

bool KernelTable::compilable(const SimModule& module) {
    // The block's operand and output counts are cast to 16 bits in the constructor, so a module
    // with more than 65535 inputs or outputs is left to its behaviour instead of having its counts
    // cut.
    constexpr std::size_t maxCount = std::numeric_limits<std::uint16_t>::max();
    // A flow block's visit steers the run: it is never a compiled visit, and so no block
    // of a run of compiled ones.
    if (module.kernels.anyInputs == nullptr || module.jump || module.flow != FlowKind::none ||
        module.inputs.size() > maxCount || module.outputs.size() > maxCount) {
        return false;
    }
    const bool mirrors = std::any_of(module.outputRefs.begin(), module.outputRefs.end(),
                                     [](const auto& ref) { return ref.has_value(); });
    // A board variable or a dangling wire is read through the behaviour's own rules.
    const auto readable = [](const SimInput* input) {
        // A null named pin is accepted: the constructor gives it a default operand, so the named
        // pins after it keep their positions.
        return input == nullptr || isConstant(*input) || input->driverOutput != nullptr;
    };
    return !mirrors &&
           std::all_of(module.inputs.begin(), module.inputs.end(),
                       [&](const SimInput& input) { return readable(&input); }) &&
           std::all_of(module.namedPins.begin(), module.namedPins.end(), readable);
}

KernelTable::KernelTable(const std::vector<SimModule*>& modules) {
    // Sized first, so that the addresses taken below never move.
    std::size_t blocks = 0;
    std::size_t operands = 0;
    std::size_t constants = 0;
    std::size_t cells = 0;
    // This pass has to use the same test and the same terms as the filling loop below. If it
    // counted one element too few, an emplace_back would reallocate and leave the pointers already
    // taken dangling.
    for (const SimModule* module : modules) {
        if (compilable(*module)) {
            ++blocks;
            operands += module->inputs.size() + module->namedPins.size();
            constants += static_cast<std::size_t>(
                std::count_if(module->inputs.begin(), module->inputs.end(), isConstant));
            cells += module->kernels.cells;
        }
    }
    m_blocks.reserve(blocks);
    m_operands.reserve(operands);
    m_constants.reserve(constants);
    m_cells.assign(cells, 0);
    m_settling.resize(blocks);
    m_blockOf.reserve(modules.size());

    std::vector<const SimModule*> compiled;
    compiled.reserve(blocks);
    const SimModule* previous = nullptr;
    std::int64_t* nextCells = m_cells.data();
    for (SimModule* module : modules) {
        if (!compilable(*module)) {
            m_blockOf.push_back(nullptr);
            // The blocks on either side of this module become neighbours in m_blocks, yet a run
            // across them would skip the module's turn, so the next block must not follow on.
            previous = nullptr;
            continue;
        }
        // The size is still the index of the block about to be added, so this has to come before
        // the emplace_back.
        m_settling[m_blocks.size()].followsOn =
            previous != nullptr && previous->thread == module->thread;
        previous = module;
        const std::size_t enables = module->hasEnable ? 1 : 0;
        const std::size_t dataInputs = module->inputs.size() - enables;
        const Kernels& kernels = module->kernels;
        // Operands lie in the order "En" if there is one, data inputs, named pins, and the block's
        // operand pointer skips "En". With "En", two data inputs and one named pin, first[0] is
        // "En", operands[0] and operands[1] are the data inputs, operands[2] is the named pin and
        // the operand count is 2.
        CompiledOperand* first = m_operands.data() + m_operands.size();
        CompiledBlock& block = m_blocks.emplace_back(CompiledBlock{
            dataInputs == 2 && kernels.twoInputs != nullptr ? kernels.twoInputs : kernels.anyInputs,
            nullptr, first + enables, module->outputs.data(), module->outputTypes.data(),
            kernels.cells != 0 ? nextCells : nullptr, module->settings,
            static_cast<std::uint16_t>(dataInputs),
            static_cast<std::uint16_t>(module->outputs.size()), module->isP1});
        nextCells += kernels.cells;
        for (const SimInput& input : module->inputs) {
            CompiledOperand& operand = m_operands.emplace_back(operandOf(input));
            if (isConstant(input)) {
                operand.state = &operand.constant;
                m_constants.push_back(
                    {&input, &operand, &block, enables != 0 && &operand == first});
            }
        }
        for (const SimInput* named : module->namedPins) {
            CompiledOperand& operand = m_operands.emplace_back();
            if (named == nullptr) {
                continue;
            }
            const auto* begin = module->inputs.data();
            if (named >= begin && named < begin + module->inputs.size()) {
                // The input's own operand, whose constant a user may change, is read in place.
                const CompiledOperand& input = first[named - begin];
                operand.state = input.state;
                operand.inverted = input.inverted;
            } else {
                // Parameters never change while the simulator runs.
                operand = operandOf(*named);
                if (isConstant(*named)) {
                    operand.state = &operand.constant;
                }
            }
        }
        // The operand's state must be set by now, since updateEnable recognises a constant by
        // where it points.
        if (enables != 0) {
            updateEnable(block, *first);
        }
        m_blockOf.push_back(&block);
        compiled.push_back(module);
    }
    linkSettling(compiled);
    settle();
}

void KernelTable::linkSettling(const std::vector<const SimModule*>& modules) {
    for (std::size_t i = 0; i < m_blocks.size(); ++i) {
        const SimModule& module = *modules[i];
        const SettledKernels& forms = module.kernels.settled;
        Settling& settling = m_settling[i];
        settling.checked = m_blocks[i].kernel;
        if (forms.anyInputs == nullptr || module.outputTypes.empty() ||
            module.outputTypes.front() != forms.output) {
            continue;
        }
        const bool two = m_blocks[i].operandCount == 2 && forms.twoInputs != nullptr;
        settling.settled = two ? forms.twoInputs : forms.anyInputs;
        settling.onward = two ? forms.twoInputsOnward : forms.anyInputsOnward;
        settling.input = forms.input;
        // Covers values forced before the table was built; later ones arrive through outputForced.
        const auto forced = module.userValues.find(0);
        settling.forcedAway =
            forced != module.userValues.end() && forced->second.type() != forms.output;
        m_byFirstOutput.emplace(&module.outputs[0], i);
    }

    // Who reads whom, as (feeding block, reader) pairs sorted by the feeding block.
    std::vector<std::pair<std::size_t, std::size_t>> links;
    // Needs the complete map from the loop above, as a block may read the output of one that comes
    // after it.
    for (std::size_t i = 0; i < m_blocks.size(); ++i) {
        Settling& settling = m_settling[i];
        const CompiledBlock& block = m_blocks[i];
        for (std::size_t k = 0; k < block.operandCount && settling.settled != nullptr; ++k) {
            const CompiledOperand& operand = block.operands[k];
            if (operand.state == &operand.constant) {
                // Its type is looked at whenever the blocks are settled.
                continue;
            }
            const auto feeder = m_byFirstOutput.find(operand.state);
            if (feeder == m_byFirstOutput.end() ||
                m_blocks[feeder->second].outputTypes[0] != settling.input) {
                // The block stays in m_byFirstOutput, so its own readers are still linked to it
                // and settle() unsettles them along those links.
                settling.settled = nullptr;
            } else {
                links.emplace_back(feeder->second, i);
            }
        }
    }
    // Sorting puts the readers of one block side by side. The links (0,2), (1,2), (0,3) become
    // (0,2), (0,3), (1,2), so m_readers holds 2, 3, 2; block 0 starts at 0 with two readers, block
    // 1 at 2 with one.
    std::sort(links.begin(), links.end());
    m_readers.reserve(links.size());
    for (const auto& [feeder, reader] : links) {
        Settling& settling = m_settling[feeder];
        if (settling.readerCount == 0) {
            settling.firstReader = m_readers.size();
        }
        ++settling.readerCount;
        m_readers.push_back(reader);
    }
}

// Starts from the blocks that fail by themselves and passes the failure on to their readers, and
// theirs in turn. Because blocks count as settled until shown otherwise, blocks wired in a loop
// can all be settled. Only constants are checked for type here, as linkSettling has checked the
// wires.
void KernelTable::settle() {
    // Every block that can be settled is, until it or a block feeding it is found not to be.
    std::vector<bool> settled(m_blocks.size());
    std::vector<std::size_t> unsettled;
    for (std::size_t i = 0; i < m_blocks.size(); ++i) {
        const Settling& settling = m_settling[i];
        const CompiledBlock& block = m_blocks[i];
        const auto fits = [&](std::size_t k) {
            const CompiledOperand& operand = block.operands[k];
            return operand.state != &operand.constant ||
                   operand.constant.value.type() == settling.input;
        };
        settled[i] = settling.settled != nullptr && !settling.forcedAway;
        for (std::size_t k = 0; k < block.operandCount && settled[i]; ++k) {
            settled[i] = fits(k);
        }
        if (!settled[i]) {
            unsettled.push_back(i);
        }
    }
    while (!unsettled.empty()) {
        const Settling& settling = m_settling[unsettled.back()];
        unsettled.pop_back();
        for (std::size_t r = 0; r < settling.readerCount; ++r) {
            const std::size_t reader = m_readers[settling.firstReader + r];
            // A block is pushed only when its flag drops, so at most once; this ends the walk on
            // loops and copes with a reader listed twice for using the same output on two inputs.
            if (settled[reader]) {
                settled[reader] = false;
                unsettled.push_back(reader);
            }
        }
    }
    for (std::size_t i = 0; i < m_blocks.size(); ++i) {
        m_settling[i].isSettled = settled[i];
    }
    linkRuns();
}

void KernelTable::linkRuns() {
    // A settled block with an "En" to check stays out of runs and executes its settled form by
    // itself.
    const auto runs = [&](std::size_t i) {
        return m_settling[i].isSettled && m_blocks[i].enable == nullptr;
    };
    for (std::size_t i = 0; i < m_blocks.size();) {
        const Settling& settling = m_settling[i];
        if (!runs(i)) {
            m_blocks[i].kernel = settling.isSettled ? settling.settled : settling.checked;
            m_blocks[i].runLength = 1;
            ++i;
            continue;
        }
        // A run: the blocks from here on that can be in one, at most maxRun of them.
        std::size_t end = i + 1;
        while (end < m_blocks.size() && end - i < maxRun && m_settling[end].followsOn &&
               runs(end)) {
            ++end;
        }
        // Each block's run length is what remains of the run from it on: a run of three gets 3, 2,
        // 1, with the kernels onward, onward, settled. A series of 150 is cut into runs of 64, 64
        // and 22.
        for (; i < end; ++i) {
            m_blocks[i].kernel = i + 1 < end ? m_settling[i].onward : m_settling[i].settled;
            m_blocks[i].runLength = static_cast<std::uint16_t>(end - i);
        }
    }
}

CompiledOperand KernelTable::operandOf(const SimInput& input) {
    CompiledOperand operand;
    operand.inverted = input.inverted;
    operand.state = input.driverOutput;
    if (const auto* constant = std::get_if<SimValue>(&input.source)) {
        operand.constant = {*constant, 0};
    }
    return operand;
}

// Keeps the address of the operand, which must therefore be the element in m_operands and not a
// copy. A constant that reads as true after its inverted mark drops the check; a wired "En" keeps
// it.
void KernelTable::updateEnable(CompiledBlock& block, const CompiledOperand& enable) {
    const bool alwaysTrue =
        enable.state == &enable.constant && enable.constant.value.isTrue(enable.inverted);
    block.enable = alwaysTrue ? nullptr : &enable;
}

void KernelTable::clearCells() {
    std::fill(m_cells.begin(), m_cells.end(), 0);
}

// The index comes from the block's address, so the argument must be the element in m_blocks
// itself. The onward form is never returned, as it would carry on into the next block.
Kernel KernelTable::alone(const CompiledBlock& block) const {
    const Settling& settling = m_settling[static_cast<std::size_t>(&block - m_blocks.data())];
    return settling.isSettled ? settling.settled : settling.checked;
}

const CompiledBlock* KernelTable::block(std::size_t index) const {
    return index < m_blockOf.size() ? m_blockOf[index] : nullptr;
}

// Finds only inputs of compiled blocks that were constants when the table was built; for others
// nothing happens. A new data constant of the same type needs no more than the copy, since the
// operand is read in place.
void KernelTable::constantChanged(const SimInput& input) {
    const auto found =
        std::find_if(m_constants.begin(), m_constants.end(),
                     [&](const ConstantInput& entry) { return entry.input == &input; });
    const auto* constant = std::get_if<SimValue>(&input.source);
    if (found == m_constants.end() || constant == nullptr) {
        return;
    }
    // Has to be read before the next line overwrites the constant.
    const PinDataType before = found->operand->constant.value.type();
    found->operand->constant = {*constant, 0};
    if (found->enables) {
        updateEnable(*found->block, *found->operand);
        // "En" is not among the operands that settle() examines, so its type is irrelevant; but
        // gaining or losing the check can split or join runs.
        linkRuns();
    } else if (constant->type() != before) {
        settle();
    }
}

void KernelTable::outputForced(const PinState& output, const SimValue& value) {
    const auto found = m_byFirstOutput.find(&output);
    if (found == m_byFirstOutput.end()) {
        return;
    }
    Settling& settling = m_settling[found->second];
    const bool away = value.type() != m_blocks[found->second].outputTypes[0];
    // The blocks are settled anew only when the flag flips, so forcing further values of the same
    // type costs just the lookup.
    if (away != settling.forcedAway) {
        settling.forcedAway = away;
        settle();
    }
}

} // namespace tarvik
