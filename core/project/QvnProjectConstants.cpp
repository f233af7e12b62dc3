// Constant operations of QvnProject.
#include "project/QvnProject.h"

#include <algorithm>
#include <array>
#include <set>

namespace tarvik {

// Lists, adds, copies and removes the project's constants, which are CONSTANT elements in the
// CONSTANTS section. Copies are made through addConstant too, so they get a fresh ID in the same
// way. Pins refer to a constant by CONSTANT_ID, so removal also goes through the value pins of the
// blocks and drops the references.
std::vector<XmlNodePtr> QvnProject::constantNodes() {
    return constantsSection()->childrenNamed("CONSTANT");
}

QvnConstant QvnProject::addConstant(std::string_view name, int dataType, std::string_view value) {
    // IDs 2 and 7 give 8, and an empty section gives 1; a constant without an integer ID counts as
    // 0. Gaps are not filled, but the highest ID is handed out again once its constant is gone,
    // which is why removeConstant must unbind the pins.
    std::int64_t highest = 0;
    for (const auto& c : constantNodes()) {
        highest = std::max(highest, c->intAttribute("ID").value_or(0));
    }
    auto constant = XmlNode::make("CONSTANT", {
                                                  {"ID", std::to_string(highest + 1)},
                                                  {"NAME", std::string(name)},
                                                  {"DATA_TYPE", std::to_string(dataType)},
                                                  {"VALUE", std::string(value)},
                                                  {"KIND", "0"},
                                                  {"DESCRIPTION", ""},
                                                  {"K", "1"},
                                                  {"Q", "0"},
                                                  {"INFO1", ""},
                                                  {"INFO2", ""},
                                                  {"INFO3", ""},
                                                  {"RIGHTS", "2"},
                                                  {"ARRAY_INDEX", "-1"},
                                              });
    constantsSection()->append(constant);
    return QvnConstant{constant};
}

std::optional<QvnConstant> QvnProject::duplicateConstant(std::int64_t id) {
    auto all = constantNodes();
    auto source = std::find_if(all.begin(), all.end(),
                               [&](const XmlNodePtr& c) { return c->intAttribute("ID") == id; });
    if (source == all.end()) {
        return std::nullopt;
    }
    std::set<std::string> names;
    for (const auto& c : all) {
        if (auto name = c->attribute("NAME")) {
            names.insert(*name);
        }
    }
    // The suffix is added to the whole name: with "Limit" and "Limit_2" present, copying "Limit"
    // gives "Limit_3" and copying "Limit_2" gives "Limit_2_2".
    std::string base = (*source)->attribute("NAME").value_or("Konstanta") + "_";
    std::string name;
    for (int n = 2;; ++n) {
        name = base + std::to_string(n);
        if (!names.contains(name)) {
            break;
        }
    }
    // The type and value passed here are overwritten by the loop below when the source has them.
    // The constant is already in the project at this point, and the loop edits that same element;
    // attributes the source lacks keep the standard values.
    auto copy = addConstant(name, 2, "0");
    for (const auto& [key, value] : (*source)->attributes) {
        if (key != "ID" && key != "NAME") {
            copy.node->setAttribute(value, key);
        }
    }
    return copy;
}

void QvnProject::removeConstant(std::int64_t id) {
    erase_if(constantsSection()->children, [&](const XmlNodePtr& c) {
        return c->name == "CONSTANT" && c->intAttribute("ID") == id;
    });
    for (const auto& block : modules()) {
        for (const auto& pin : block.valuePins()) {
            if (pin.node->intAttribute("CONSTANT_ID") == id) {
                // Only the reference goes. The pin's VALUE is not touched, so the block keeps the
                // value it last had.
                pin.node->removeAttribute("CONSTANT_ID");
            }
        }
    }
}

std::span<const QvnProject::ConstantDataType> QvnProject::constantDataTypes() {
    // Static storage keeps the returned span valid after the call.
    static constexpr std::array<ConstantDataType, 3> types{{{2, "Int"}, {3, "Long"}, {8, "Float"}}};
    return types;
}

} // namespace tarvik
