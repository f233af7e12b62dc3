#pragma once

#include "project/CatalogView.h"
#include "project/QvnPin.h"
#include "project/XmlNode.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik {

/// One MODULE element: a placed block.
struct QvnModule {
    XmlNodePtr node;

    /// Integer ID, 0 when missing or unreadable.
    std::int64_t id() const { return node->intAttribute("ID").value_or(0); }
    std::string name() const { return node->attribute("NAME").value_or(""); }
    /// GUID read in place, empty when missing: valid until the element's attributes change.
    std::string_view guid() const {
        const std::string* value = node->findAttribute("GUID");
        return value != nullptr ? std::string_view(*value) : std::string_view();
    }
    std::string page() const { return node->attribute("PAGE").value_or(""); }

    /// Pins of the first IN_PINS / PARAM_PINS / OUT_PINS group; the position is the pin number.
    std::vector<QvnPin> inputPins() const { return pins(PinKind::input); }
    std::vector<QvnPin> paramPins() const { return pins(PinKind::parameter); }
    std::vector<QvnPin> outputPins() const { return pins(PinKind::output); }
    /// Calls `visit` with each pin element of the first group of that kind, in pin order, read
    /// in place: a reader that only looks at them takes no share of them. Answers how many.
    template <class Visit> std::size_t visitPins(PinKind kind, const Visit& visit) const {
        const PinGroup names = pinGroup(kind);
        std::size_t count = 0;
        if (const XmlNode* group = node->findChild(names.group)) {
            for (const XmlNodePtr& child : group->children) {
                if (child->name == names.pin) {
                    visit(child);
                    ++count;
                }
            }
        }
        return count;
    }
    /// How many pin elements the first group of that kind has, without building the pin list.
    std::size_t pinCount(PinKind kind) const {
        return visitPins(kind, [](const XmlNodePtr&) {});
    }
    /// The input pins, then the parameter pins: the pins that take a value or a constant.
    std::vector<QvnPin> valuePins() const;

    /// The integer KIND when present; else 3 for a "Macro" block (it calls the macro named by
    /// its MACRO_NAME); none otherwise.
    std::optional<std::int64_t> kind(const CatalogView& catalog) const;
    /// The GUID resolves in the catalog to a definition of that type.
    bool hasBlockType(std::string_view type, const CatalogView& catalog) const;
    /// Pins in the variable input group: input pins minus the definition's fixed input pins, at
    /// least 0; none without a definition or without a variable input.
    std::optional<int> variablePinCount(const CatalogView& catalog) const;
    /// Calibration points of a characteristic block: half the parameter pins when that is at
    /// least 3, else 2.
    int calibrationPointCount() const;
    /// The attribute, lower-cased, is "true".
    bool optionFlag(std::string_view attribute) const;

private:
    /// The group element of a kind of pins and the element of each pin in it.
    struct PinGroup {
        std::string_view group;
        std::string_view pin;
    };
    static PinGroup pinGroup(PinKind kind) {
        switch (kind) {
        case PinKind::input:
            return {"IN_PINS", "IN_PIN"};
        case PinKind::parameter:
            return {"PARAM_PINS", "PARAM_PIN"};
        case PinKind::output:
            break;
        }
        return {"OUT_PINS", "OUT_PIN"};
    }
    std::vector<QvnPin> pins(PinKind kind) const;
};

} // namespace tarvik
