/*
 * Computes pin positions and pin texts from the frame and pin lists stored in the layout. Inputs
 * and parameters share one run of rows on the left edge, and outputs have their own on the right
 * edge.
 */
#include "canvas/BlockLayout.h"

#include "project/XmlNode.h"

#include <cstddef>

namespace tarvik {

std::string_view BlockLayout::blockType() const {
    return def != nullptr ? std::string_view(def->type) : std::string_view();
}

QString BlockLayout::pinText(const ResolvedPin& pin) const {
    if (boardPinout == nullptr) {
        return QString::fromStdString(pin.label);
    }
    const std::string text = project
                                 ? boardPinout->channelDescription(blockType(), pin.label, module)
                                 : boardPinout->channelDescription(blockType(), pin.label);
    return QString::fromStdString(text);
}

QPointF BlockLayout::leftPinPoint(int n) const {
    // For a frame whose top is at 100, pin 2 sits at 100 + 28 + 14 * 2 + 7 = 163.
    return {frame.left(), frame.top() + headerHeight + pinPitch * n + pinCentre};
}

QPointF BlockLayout::inputPoint(int k) const {
    if (isDisplay) {
        return {frame.left(), frame.center().y()};
    }
    return leftPinPoint(k);
}

QPointF BlockLayout::paramPoint(int k) const {
    // Parameters continue the numbering: with three inputs, parameter 0 takes row 3.
    return leftPinPoint(static_cast<int>(inputs.size()) + k);
}

QPointF BlockLayout::outputPoint(int n) const {
    return {frame.right(), frame.top() + headerHeight + pinPitch * n + pinCentre};
}

std::int64_t BlockLayout::intParameter(std::string_view label, std::int64_t fallback) const {
    for (std::size_t i = 0; i < params.size(); ++i) {
        if (params[i].label != label) {
            continue;
        }
        const std::vector<QvnPin> nodes = module.paramPins();
        // The block may hold fewer parameter elements than the layout lists, so the index is
        // checked before use.
        if (i >= nodes.size()) {
            return fallback;
        }
        const std::optional<std::string> value = nodes[i].value();
        const std::optional<std::int64_t> number = value ? parseDecimal(*value) : std::nullopt;
        return number.value_or(fallback);
    }
    return fallback;
}

} // namespace tarvik
