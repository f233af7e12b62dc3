// Wire operations of QvnProject.
#include "project/QvnProject.h"

namespace tarvik {

namespace {

/// The wire group a target pin's wires live in; none for an output pin.
std::optional<std::string_view> groupOf(PinRef::Side side) {
    switch (side) {
    case PinRef::Side::input:
        return "IN_CONNECTIONS";
    case PinRef::Side::parameter:
        return "PARAM_CONNECTIONS";
    case PinRef::Side::output:
        break;
    }
    return std::nullopt;
}

// Only the target end is compared, so the wire matches whatever its source is.
bool endsAt(const XmlNodePtr& wire, const PinRef& pin) {
    return wire->name == "CONNECTION" && wire->intAttribute("IN_MODULE_ID") == pin.moduleID &&
           wire->intAttribute("IN_PIN_ID") == pin.index;
}

} // namespace

// Accepts only a wire from an output to an input or parameter, and returns nothing for other
// pairs. That test comes before disconnect, so a refused request leaves the target's existing wire
// alone.
std::optional<QvnConnection> QvnProject::addConnection(const PinRef& from, const PinRef& to,
                                                       const std::vector<PagePoint>& points) {
    auto group = groupOf(to.side);
    if (from.side != PinRef::Side::output || !group) {
        return std::nullopt;
    }
    // A target pin holds one wire, so the new one replaces the old. The source is not cleared, as
    // one output may feed several pins.
    disconnect(to);
    auto connections = section("CONNECTIONS");
    auto wires = connections->child(*group);
    // The group element is created with the first wire that needs it.
    if (!wires) {
        wires = connections->append(XmlNode::make(std::string(*group)));
    }
    auto wire = wires->append(
        XmlNode::make("CONNECTION", {
                                        {"IN_MODULE_ID", std::to_string(to.moduleID)},
                                        {"IN_PIN_ID", std::to_string(to.index)},
                                        {"OUT_MODULE_ID", std::to_string(from.moduleID)},
                                        {"OUT_PIN_ID", std::to_string(from.index)},
                                        {"NAME_X", "0"},
                                        {"NAME_Y", "0"},
                                    }));
    QvnConnection connection{wire};
    connection.setPoints(points);
    return connection;
}

void QvnProject::disconnect(const PinRef& pin) {
    auto group = groupOf(pin.side);
    if (!group) {
        return;
    }
    if (auto wires = section("CONNECTIONS")->child(*group)) {
        // Every match goes, so duplicate wires to the same pin are removed together. For an output
        // pin the method has already returned.
        erase_if(wires->children, [&](const XmlNodePtr& w) { return endsAt(w, pin); });
    }
}

} // namespace tarvik
