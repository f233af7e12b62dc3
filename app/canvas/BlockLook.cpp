/*
 * Gathers what the painter needs from the block's layout, the sheet state and the page's
 * connections into one comparable value. Inputs and parameters go through leftPins, which joins
 * the resolved pins with the block's pin elements and live values; outputs get only text, type and
 * live value.
 */
#include "canvas/BlockLook.h"

#include "comm/LiveValues.h"
#include "shell/EditorColors.h"

#include <set>

namespace tarvik {

namespace {

/// The left-hand pins of one kind with what their pin elements and the live values add.
std::vector<BlockLook::Pin> leftPins(const BlockLayout& block, const SheetState& state,
                                     const PageLayout& page, bool isParam) {
    const std::vector<ResolvedPin>& resolved = isParam ? block.params : block.inputs;
    const std::vector<QvnPin> nodes = isParam ? block.module.paramPins() : block.module.inputPins();
    const std::set<PageLayout::PinKey>& connected =
        isParam ? page.connectedParams : page.connectedInputs;
    const std::int64_t id = block.module.id();
    std::vector<BlockLook::Pin> pins;
    pins.reserve(resolved.size());
    for (const ResolvedPin& pin : resolved) {
        // Added before the element is looked up, so a pin without an element still appears with
        // its text and type, and the order of the resolved pins is kept.
        BlockLook::Pin& look = pins.emplace_back();
        look.text = block.pinText(pin);
        look.type = pin.type;
        if (state.live != nullptr) {
            look.live = state.live->inputValue(id, pin.index, isParam);
        }
        // The index leads from the resolved pin to its element. When it is out of range, the pin
        // stays uninverted and without a constant.
        if (pin.index < 0 || static_cast<std::size_t>(pin.index) >= nodes.size()) {
            continue;
        }
        const XmlNode& node = *nodes[static_cast<std::size_t>(pin.index)].node;
        // Only the exact text "True" inverts the pin; a missing attribute compares as unequal.
        look.inverted = node.attribute("INVERTED") == "True";
        look.constant = BlockLook::constant(node, connected.contains({id, pin.index}));
    }
    return pins;
}

} // namespace

std::optional<QString> BlockLook::constant(const XmlNode& pin, bool wired) {
    const std::optional<std::string> value = pin.attribute("VALUE");
    // A wire takes precedence: the element may still hold a VALUE, but it is not shown while the
    // pin is connected.
    if (!value || wired) {
        return std::nullopt;
    }
    return QString::fromStdString(
        QvnProject::displayValue(*value, pin.attribute("DISPLAY_FORMAT")));
}

BlockLook BlockLook::of(const BlockLayout& block, const SheetState& state, const PageLayout& page) {
    BlockLook look;
    look.size = block.frame.size();
    look.leftWidth = block.leftWidth;
    look.rightWidth = block.rightWidth;
    look.type = QString::fromUtf8(block.blockType());
    // A block the catalog does not know is titled with a question mark, while its type stays
    // empty.
    look.title =
        block.def != nullptr ? QString::fromStdString(block.def->type) : QStringLiteral("?");
    look.name = QString::fromStdString(block.module.name());
    look.category = EditorColors::categoryColor(
        block.def != nullptr ? QString::fromStdString(block.def->category) : QString());
    look.highlighted = state.isHighlighted(block.module.id());
    look.dark = state.dark;
    // Left unset on other blocks, so that a different accent colour does not make their looks
    // unequal.
    if (look.highlighted) {
        look.accent = state.accent;
    }
    // Kept apart from the pins' values: it tells a sheet without live values from one where a pin
    // merely has none.
    look.live = state.live != nullptr;
    look.inputs = leftPins(block, state, page, false);
    look.params = leftPins(block, state, page, true);
    look.outputs.reserve(block.outputs.size());
    for (std::size_t k = 0; k < block.outputs.size(); ++k) {
        Pin& pin = look.outputs.emplace_back();
        pin.text = block.pinText(block.outputs[k]);
        pin.type = block.outputs[k].type;
        if (state.live != nullptr) {
            pin.live = state.live->outputValue(block.module.id(), static_cast<int>(k));
        }
    }
    const XmlNode& node = *block.module.node;
    // A missing thread or order number reads as 0.
    look.thread = node.intAttribute("THREAD_ID").value_or(0);
    look.order = node.intAttribute("ORDER").value_or(0);
    return look;
}

} // namespace tarvik
