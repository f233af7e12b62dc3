#include "simulator/KernelTable.h"

#include <algorithm>
#include <limits>
#include <variant>

namespace tarvik {

namespace {

bool isConstant(const SimInput& input) {
    return std::holds_alternative<SimValue>(input.source);
}

} // namespace

bool KernelTable::compilable(const SimModule& module) {
    constexpr std::size_t maxCount = std::numeric_limits<std::uint16_t>::max();
    if (module.kernels.anyInputs == nullptr || module.inputs.size() > maxCount ||
        module.outputs.size() > maxCount) {
        return false;
    }
    const bool mirrors = std::any_of(module.outputRefs.begin(), module.outputRefs.end(),
                                     [](const auto& ref) { return ref.has_value(); });
    // A board variable or a dangling wire is read through the behaviour's own rules.
    const auto readable = [](const SimInput* input) {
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
    m_blockOf.reserve(modules.size());

    std::int64_t* nextCells = m_cells.data();
    for (SimModule* module : modules) {
        if (!compilable(*module)) {
            m_blockOf.push_back(nullptr);
            continue;
        }
        const std::size_t enables = module->hasEnable ? 1 : 0;
        const std::size_t dataInputs = module->inputs.size() - enables;
        const Kernels& kernels = module->kernels;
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
                    {&input, &operand, enables != 0 && &operand == first ? &block : nullptr});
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
        if (enables != 0) {
            updateEnable(block, *first);
        }
        m_blockOf.push_back(&block);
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

void KernelTable::updateEnable(CompiledBlock& block, const CompiledOperand& enable) {
    const bool alwaysTrue =
        enable.state == &enable.constant && enable.constant.value.isTrue(enable.inverted);
    block.enable = alwaysTrue ? nullptr : &enable;
}

void KernelTable::clearCells() {
    std::fill(m_cells.begin(), m_cells.end(), 0);
}

const CompiledBlock* KernelTable::block(std::size_t index) const {
    return index < m_blockOf.size() ? m_blockOf[index] : nullptr;
}

void KernelTable::constantChanged(const SimInput& input) {
    const auto found =
        std::find_if(m_constants.begin(), m_constants.end(),
                     [&](const ConstantInput& entry) { return entry.input == &input; });
    const auto* constant = std::get_if<SimValue>(&input.source);
    if (found == m_constants.end() || constant == nullptr) {
        return;
    }
    found->operand->constant = {*constant, 0};
    if (found->enables != nullptr) {
        updateEnable(*found->enables, *found->operand);
    }
}

} // namespace tarvik
