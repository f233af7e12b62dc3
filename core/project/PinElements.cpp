/*
 * Maps each pin kind to its group and element names and builds, finds and reorders the XML nodes
 * of a block's pins. The two name functions must agree, because pins are found by name alone.
 */
#include "project/PinElements.h"

#include <string>
#include <utility>

namespace tarvik {

std::string_view pinGroupName(PinKind kind) {
    switch (kind) {
    case PinKind::input:
        return "IN_PINS";
    case PinKind::parameter:
        return "PARAM_PINS";
    case PinKind::output:
        return "OUT_PINS";
    }
    // Reached only by a value outside the enum, which is then treated as an input.
    return "IN_PINS";
}

std::string_view pinElementName(PinKind kind) {
    switch (kind) {
    case PinKind::input:
        return "IN_PIN";
    case PinKind::parameter:
        return "PARAM_PIN";
    case PinKind::output:
        return "OUT_PIN";
    }
    return "IN_PIN";
}

XmlNodePtr newDefinitionPin(const PinDef& pin) {
    auto element = XmlNode::make(std::string(pinElementName(pin.kind)));
    if (pin.kind != PinKind::output) {
        element->setAttribute(pin.initialValue(), "VALUE");
    }
    element->setAttribute(std::string("2"), "RIGHTS");
    return element;
}

XmlNodePtr pinGroup(XmlNode& module, PinKind kind) {
    // An existing group is returned as the live node, so edits reach the block.
    if (auto group = module.child(pinGroupName(kind))) {
        return group;
    }
    return module.append(XmlNode::make(std::string(pinGroupName(kind))));
}

std::vector<XmlNodePtr> pinElements(const XmlNode& group, PinKind kind) {
    return group.childrenNamed(pinElementName(kind));
}

void replacePinElements(XmlNode& group, PinKind kind, std::vector<XmlNodePtr> pins) {
    // The old list is read to its end before the move below replaces it.
    for (const auto& c : group.children) {
        if (c->name != pinElementName(kind)) {
            pins.push_back(c);
        }
    }
    group.children = std::move(pins);
}

} // namespace tarvik
