/*
 * Answers questions about a placed block, some from its element alone and others by looking its
 * GUID up in the catalog passed in. The pin lists come from one visitor over the first group of
 * the wanted kind. Nothing is cached, so each answer reflects the element and catalog as they are
 * at the call.
 */
#include "project/QvnModule.h"

#include <algorithm>
#include <cctype>

namespace tarvik {

std::vector<QvnPin> QvnModule::pins(PinKind kind) const {
    std::vector<QvnPin> found;
    visitPins(kind, [&](const XmlNodePtr& pin) { found.push_back(QvnPin{pin}); });
    return found;
}

std::vector<QvnPin> QvnModule::valuePins() const {
    auto found = inputPins();
    auto params = paramPins();
    found.insert(found.end(), params.begin(), params.end());
    return found;
}

std::optional<std::int64_t> QvnModule::kind(const CatalogView& catalog) const {
    // A readable KIND wins, even for a block whose type is "Macro".
    if (auto kind = node->intAttribute("KIND")) {
        return kind;
    }
    if (hasBlockType("Macro", catalog)) {
        return 3;
    }
    return std::nullopt;
}

bool QvnModule::hasBlockType(std::string_view type, const CatalogView& catalog) const {
    const BlockDef* def = catalog.block(guid());
    return def != nullptr && def->type == type;
}

std::optional<int> QvnModule::variablePinCount(const CatalogView& catalog) const {
    const BlockDef* def = catalog.block(guid());
    if (def == nullptr) {
        return std::nullopt;
    }
    bool hasVariable = false;
    int fixedInputs = 0;
    for (const auto& pin : def->pins) {
        if (pin.kind != PinKind::input) {
            continue;
        }
        if (pin.variable) {
            hasVariable = true;
        } else {
            ++fixedInputs;
        }
    }
    if (!hasVariable) {
        return std::nullopt;
    }
    // With one fixed input in the definition and four IN_PIN elements the answer is 3. An element
    // with fewer pins than the fixed ones gives 0, not a negative count.
    return std::max(0, static_cast<int>(inputPins().size()) - fixedInputs);
}

int QvnModule::calibrationPointCount() const {
    // Ten parameter pins give 5 and seven give 3, as the division drops the odd one; four or none
    // give 2.
    int half = static_cast<int>(paramPins().size()) / 2;
    return half >= 3 ? half : 2;
}

bool QvnModule::optionFlag(std::string_view attribute) const {
    auto value = node->attribute(attribute);
    if (!value) {
        return false;
    }
    std::string lower = *value;
    // Taking unsigned char matters: tolower is undefined for negative values, which bytes above
    // 127 could be.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower == "true";
}

} // namespace tarvik
