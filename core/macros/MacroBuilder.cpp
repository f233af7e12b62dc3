#include "macros/MacroBuilder.h"

#include <algorithm>
#include <utility>

namespace tarvik {

namespace {

constexpr PagePoint inputsAt{40, 40};
constexpr PagePoint paramsAt{40, 400};
constexpr PagePoint outputsAt{900, 40};

// Cell (2, 1) lies at x = 40 + 340 = 380 and y = 40 + 110 = 150.
std::int64_t columnX(int column) {
    return 40 + 170 * static_cast<std::int64_t>(column);
}

std::int64_t rowY(int row) {
    return 40 + 110 * static_cast<std::int64_t>(row);
}

/// Stands in for a block that is not in the project.
QvnModule unplaced() {
    return QvnModule{XmlNode::make("MODULE")};
}

bool isPlaced(const QvnModule& block) {
    return block.node->intAttribute("ID").has_value();
}

} // namespace

MacroBuilder::MacroBuilder(QvnProject& project, std::string page, const CatalogView& catalog)
    : m_project(project), m_page(std::move(page)), m_catalog(catalog), m_inputs(unplaced()),
      m_params(unplaced()), m_outputs(unplaced()) {}

void MacroBuilder::addInterface(const std::vector<MacroPin>& inputs,
                                const std::vector<MacroPin>& params,
                                const std::vector<MacroPin>& outputs) {
    // The project gives each new "Macro IO" block the first kind the page lacks, in the order
    // inputs, parameters, outputs: on a new page the three calls get exactly these kinds.
    struct Slot {
        // A reference to the member, so assigning slot.block below replaces m_inputs, m_params or
        // m_outputs itself.
        QvnModule& block;
        PagePoint at;
        const std::vector<MacroPin>& pins;
    };
    for (const Slot& slot : {Slot{m_inputs, inputsAt, inputs}, Slot{m_params, paramsAt, params},
                             Slot{m_outputs, outputsAt, outputs}}) {
        if (auto block = m_project.addMacroIOBlock(m_page, slot.at, m_catalog)) {
            m_project.setMacroIOPins(slot.pins, *block, m_catalog);
            slot.block = *block;
        }
    }
}

QvnModule MacroBuilder::place(std::string_view type, int column, int row,
                              std::optional<int> inputCount) {
    const BlockDef* def = m_catalog.blockOfType(type);
    if (def == nullptr) {
        return unplaced();
    }
    QvnModule block = m_project.addModule(*def, m_page, PagePoint{columnX(column), rowY(row)});
    if (inputCount) {
        m_project.setInputCount(block, *inputCount, m_catalog);
    }
    m_lastColumn = std::max(m_lastColumn, column);
    if (isPlaced(m_outputs)) {
        // The outputs block only ever moves right. With column 4 as the highest, the next column
        // is at 890 and the block stays at 900; column 5 pushes it to 1060.
        std::int64_t x =
            std::max(m_outputs.node->intAttribute("X").value_or(0), columnX(m_lastColumn + 1));
        m_outputs.node->setAttribute(std::to_string(x), "X");
    }
    return block;
}

std::optional<XmlNodePtr> MacroBuilder::inputPin(const QvnModule& block, int input) const {
    auto pins = block.inputPins();
    // The sign is tested first, because a negative number cast to size_t would become a huge
    // index.
    if (input < 0 || static_cast<std::size_t>(input) >= pins.size()) {
        return std::nullopt;
    }
    return pins[static_cast<std::size_t>(input)].node;
}

void MacroBuilder::setValue(const QvnModule& block, int input, std::string_view value) {
    if (auto pin = inputPin(block, input); pin && isPlaced(block)) {
        (*pin)->setAttribute(std::string(value), "VALUE");
    }
}

void MacroBuilder::connect(const Output& from, const QvnModule& to, int input) {
    if (!isPlaced(from.block) || !isPlaced(to)) {
        return;
    }
    // The wire names both ends by block ID, which is why two placed blocks are required above.
    m_project.addConnection(PinRef{from.block.id(), PinRef::Side::output, from.index},
                            PinRef{to.id(), PinRef::Side::input, input});
}

void MacroBuilder::invert(const QvnModule& block, int input) {
    if (auto pin = inputPin(block, input); pin && isPlaced(block)) {
        (*pin)->setAttribute(std::string("True"), "INVERTED");
    }
}

void MacroBuilder::enableOption(const QvnModule& block, std::string_view option) {
    if (isPlaced(block)) {
        m_project.setPinOption(block, option, true, m_catalog);
    }
}

} // namespace tarvik
