/*
 * Places catalog blocks on one macro page, column by column, and wires them together. A Value is
 * either a constant or an output pin of a placed block; operations take such values, write
 * constants into input pins, draw wires for the rest and return the new output as a Value. Blocks
 * share the layout position, the block count and an error list, so a failure is recorded and work
 * goes on. Registers are placed with one input left open and remembered for later, and pruning
 * removes blocks that feed nothing worth keeping.
 */
#include "macros/CustomBlockGenerator.h"

#include "catalog/BlockCatalog.h"
#include "project/PinRef.h"

#include <algorithm>
#include <utility>

namespace tarvik::CustomBlock {

namespace {

constexpr std::int64_t firstRowY = 40;
/// A column is full once a block starts this low; the next block opens a new column.
constexpr std::int64_t columnBottom = 901;

} // namespace

Generator::Generator(QvnProject& project, std::string page, const BlockCatalog& catalog)
    : m_project(project), m_page(std::move(page)), m_catalog(catalog),
      m_profile(project.root()->attribute("PROFILE").value_or("")) {}

void Generator::addError(int line, std::string_view message) {
    m_errors.push_back("Řádek " + decimal(line) + ": " + std::string(message));
}

std::optional<QvnModule> Generator::addBlock(std::string_view type, std::optional<int> inputCount) {
    const BlockDef* def = m_catalog.blockOfType(type);
    if (def == nullptr) {
        m_errors.push_back("Chybí blok " + std::string(type));
        return std::nullopt;
    }
    // A column without an entry is still empty and starts at firstRowY.
    auto row = m_rows.find(m_column);
    const std::int64_t y = row == m_rows.end() ? firstRowY : row->second;
    QvnModule block = m_project.addModule(*def, m_page, PagePoint{columnX(m_column), y});
    // The count must be set before the pins are measured, as it decides the height. After a
    // two-pin block at 40 the next one starts at 40 + 36 + 50 = 126.
    if (inputCount) {
        m_project.setInputCount(block, *inputCount, m_catalog);
    }
    ++m_blockCount;
    const auto pins = std::max(block.inputPins().size(), block.outputPins().size());
    m_rows[m_column] = y + 18 * static_cast<std::int64_t>(pins) + 50;
    // Tests the block just placed, so the one that starts at 901 or lower still belongs to this
    // column and is its last.
    if (y >= columnBottom) {
        ++m_column;
    }
    return block;
}

// Compares labels as resolved for the project's profile, and returns the pin's own index, not its
// place in the list.
std::optional<int> Generator::inputIndex(const QvnModule& block, std::string_view name) const {
    for (const ResolvedPin& pin : m_catalog.resolvedPins(block, m_profile).inputs) {
        if (pin.label == name) {
            return pin.index;
        }
    }
    return std::nullopt;
}

void Generator::connect(const Value& value, const QvnModule& block, std::string_view input) {
    auto index = inputIndex(block, input);
    if (!index) {
        m_errors.push_back("Interní chyba: " + block.name() + " nemá vstup " + std::string(input));
        return;
    }
    feed(value, block, *index);
}

void Generator::feed(const Value& value, const QvnModule& block, int input) {
    // An output pin becomes a wire; a constant needs no block and is written into the input pin as
    // its VALUE.
    if (!value.isConstant()) {
        m_project.addConnection(PinRef{value.moduleID, PinRef::Side::output, value.output},
                                PinRef{block.id(), PinRef::Side::input, input});
        return;
    }
    // The range applies only to constants that reach a pin. 10000 − 5000 folds to 5000 and passes,
    // although 10000 itself would be refused.
    if (value.number < -8191 || value.number > 8191) {
        m_errors.push_back("Konstanta " + decimal(value.number) + " je mimo rozsah −8191…8191");
        return;
    }
    auto pins = block.inputPins();
    if (input >= 0 && static_cast<std::size_t>(input) < pins.size()) {
        pins[static_cast<std::size_t>(input)].node->setAttribute(decimal(value.number), "VALUE");
    }
}

Value Generator::operation(std::string_view type,
                           const std::vector<std::pair<Value, std::string>>& in, int output,
                           bool isBool, std::optional<int> inputCount,
                           std::optional<std::string_view> option) {
    auto block = addBlock(type, inputCount);
    if (!block) {
        return Value::constant(0);
    }
    // The input count and the option are set before connecting, so labels are looked up on the
    // block in its final shape.
    if (option) {
        m_project.setPinOption(*block, *option, true, m_catalog);
    }
    for (const auto& [operand, input] : in) {
        connect(operand, *block, input);
    }
    return Value::pin(block->id(), output, isBool);
}

Value Generator::notOf(const Value& boolValue) {
    return operation("Not", {{boolValue, "X"}}, 0, true);
}

Value Generator::compare(const Value& a, const Value& b, int output) {
    return operation("Comparator", {{a, "A"}, {b, "B"}}, output, true);
}

// Constants become 0 or 1 and Bool outputs pass through unchanged. An Int takes two blocks, a
// comparison with 0 on output 1 and a Not, so 5 gives 1.
Value Generator::toBool(const Value& value) {
    if (value.isConstant()) {
        return Value::constant(value.number != 0 ? 1 : 0);
    }
    if (value.isBool) {
        return value;
    }
    return notOf(compare(value, Value::constant(0), 1));
}

Value Generator::select(const Value& condition, const Value& whenTrue, const Value& whenFalse) {
    // Equal choices or a known condition need no switch, which saves a block.
    if (whenTrue == whenFalse) {
        return whenTrue;
    }
    if (condition.isConstant()) {
        return condition.number != 0 ? whenTrue : whenFalse;
    }
    // X1 is taken when Sw is 1, hence whenFalse goes to X0. The result is Bool only if both
    // choices are Bool pins.
    return operation("ISwitch", {{condition, "Sw"}, {whenFalse, "X0"}, {whenTrue, "X1"}}, 0,
                     whenTrue.isBoolPin() && whenFalse.isBoolPin(), 2);
}

// Adding 0, or an Or with 0, passes the other input through unchanged. That input, X0, stays open
// and is noted in m_registers, since its final value is not known yet when the register is first
// read.
Value Generator::makeRegister(const std::string& name, bool isBool) {
    auto block = addBlock(isBool ? "Or" : "IAdd", 2);
    if (!block) {
        return Value::constant(0);
    }
    connect(Value::constant(0), *block, "X1");
    m_registers.push_back(Register{*block, inputIndex(*block, "X0").value_or(1), name});
    return Value::pin(block->id(), 0, isBool);
}

// Built on first use and then shared. The register's final value is 1, so its Not is true only
// until that 1 has been taken over.
Value Generator::firstFlag() {
    if (!m_firstFlag) {
        const Value started = makeRegister("#started", true);
        m_finalValues["#started"] = Value::constant(1);
        m_firstFlag = notOf(started);
    }
    return *m_firstFlag;
}

// Walks the wires backwards from the blocks to keep. If a feeds b and b feeds c, keeping c keeps
// all three, while a block that only reads a is removed.
void Generator::prune(const std::set<std::int64_t>& keeping) {
    std::multimap<std::int64_t, std::int64_t> feeders;
    for (const auto& wires : {m_project.inputConnections(), m_project.paramConnections()}) {
        for (const QvnConnection& wire : wires) {
            if (auto in = wire.inModuleID(), out = wire.outModuleID(); in && out) {
                feeders.emplace(*in, *out);
            }
        }
    }
    std::set<std::int64_t> live = keeping;
    std::vector<std::int64_t> pending(keeping.begin(), keeping.end());
    while (!pending.empty()) {
        const std::int64_t id = pending.back();
        pending.pop_back();
        auto [first, last] = feeders.equal_range(id);
        for (auto it = first; it != last; ++it) {
            // A block is queued only when first reached, so the walk also ends on loops through
            // registers.
            if (live.insert(it->second).second) {
                pending.push_back(it->second);
            }
        }
    }
    for (const QvnModule& block : m_project.modules()) {
        // Blocks on other pages are left alone even though the wires of the whole project were
        // read.
        if (block.page() == m_page && !live.contains(block.id())) {
            m_project.removeModule(block.id());
            --m_blockCount;
        }
    }
}

} // namespace tarvik::CustomBlock
