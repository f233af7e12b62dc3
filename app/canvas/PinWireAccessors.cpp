/*
 * Reads and edits the wires and pins of a project directly in its XML elements. A pin is addressed
 * by block ID, side and index, and a wire belongs to a pin when its end carries the same numbers.
 * Reading the flag of a wire and writing it both go through wireInto(), so they act on the same
 * first match, while disconnectPin() removes each match. The two bulk functions work out which
 * pins are concerned and leave the removal itself to disconnectPin().
 */
#include "canvas/PinWireAccessors.h"

#include "project/QvnModule.h"

#include <vector>

namespace tarvik {

namespace {

// A missing number reads as 0, so a wire with neither attribute ends at pin 0 of block 0.
bool endsAt(const QvnConnection& wire, const PinRef& pin) {
    return wire.inModuleID().value_or(0) == pin.moduleID && wire.inPinID().value_or(0) == pin.index;
}

// An output would also get the input group here, so disconnectPin() turns outputs away before it
// asks.
const char* groupName(PinRef::Side side) {
    return side == PinRef::Side::parameter ? "PARAM_CONNECTIONS" : "IN_CONNECTIONS";
}

bool leavesOutput(const QvnConnection& wire, std::int64_t moduleID, int pin) {
    return wire.outModuleID().value_or(0) == moduleID && wire.outPinID().value_or(0) == pin;
}

} // namespace

// The index counts within its own side: with three input pins, 0 to 2 give an element and 3 gives
// nullptr, however many parameter pins there are.
XmlNodePtr pinElement(QvnProject& project, const PinRef& pin) {
    const std::optional<QvnModule> module = project.module(pin.moduleID);
    if (!module) {
        return nullptr;
    }
    std::vector<QvnPin> pins;
    switch (pin.side) {
    case PinRef::Side::input:
        pins = module->inputPins();
        break;
    case PinRef::Side::parameter:
        pins = module->paramPins();
        break;
    case PinRef::Side::output:
        pins = module->outputPins();
        break;
    }
    if (pin.index < 0 || static_cast<std::size_t>(pin.index) >= pins.size()) {
        return nullptr;
    }
    return pins[static_cast<std::size_t>(pin.index)].node;
}

std::optional<QvnConnection> wireInto(QvnProject& project, const PinRef& pin) {
    if (pin.side == PinRef::Side::output) {
        return std::nullopt;
    }
    // Input and parameter pins of a block can share an index, so the side decides which list is
    // searched; the wire itself does not tell.
    const std::vector<QvnConnection> wires = pin.side == PinRef::Side::parameter
                                                 ? project.paramConnections()
                                                 : project.inputConnections();
    for (const QvnConnection& wire : wires) {
        if (endsAt(wire, pin)) {
            return wire;
        }
    }
    return std::nullopt;
}

void disconnectPin(QvnProject& project, const PinRef& pin) {
    if (pin.side == PinRef::Side::output) {
        return;
    }
    // Without that group there is no wire to remove and the project stays as it is.
    if (const XmlNodePtr group = project.section("CONNECTIONS")->child(groupName(pin.side))) {
        // Works on the group's own children, not on a list of wires taken from it, so the removal
        // reaches the document; children with another name stay.
        erase_if(group->children, [&pin](const XmlNodePtr& node) {
            return node->name == "CONNECTION" && endsAt(QvnConnection{node}, pin);
        });
    }
}

bool wireFlag(QvnProject& project, const PinRef& pin, std::string_view attribute) {
    const std::optional<QvnConnection> wire = wireInto(project, pin);
    // A missing wire gives false, and so does an attribute that yields no value, since an empty
    // optional never equals true.
    return wire && wire->node->boolAttribute(attribute) == true;
}

void setWireFlag(QvnProject& project, const PinRef& pin, std::string_view attribute, bool on) {
    if (const std::optional<QvnConnection> wire = wireInto(project, pin)) {
        // Off is stored as the absence of the attribute, never as the text "False".
        wire->node->setAttribute(on ? std::optional<std::string>("True") : std::nullopt, attribute);
    }
}

void setPinInverted(bool inverted, const XmlNodePtr& node) {
    if (node) {
        node->setAttribute(inverted ? std::optional<std::string>("True") : std::nullopt,
                           "INVERTED");
    }
}

void setDisplayFormat(const std::string& format, const XmlNodePtr& node) {
    if (node) {
        node->setAttribute(format.empty() ? std::nullopt : std::optional<std::string>(format),
                           "DISPLAY_FORMAT");
    }
}

// The pin counts come from the block, so this has to run while the block is still in the project;
// afterwards it returns without removing anything.
void disconnectInputs(std::int64_t moduleID, QvnProject& project) {
    const std::optional<QvnModule> module = project.module(moduleID);
    if (!module) {
        return;
    }
    // With two input pins, indexes 0 and 1 are cleared; a wire naming a higher index is not
    // touched.
    const auto inputs = static_cast<int>(module->inputPins().size());
    for (int i = 0; i < inputs; ++i) {
        disconnectPin(project, PinRef{moduleID, PinRef::Side::input, i});
    }
    const auto params = static_cast<int>(module->paramPins().size());
    for (int i = 0; i < params; ++i) {
        disconnectPin(project, PinRef{moduleID, PinRef::Side::parameter, i});
    }
}

void disconnectOutput(std::int64_t moduleID, int pin, QvnProject& project) {
    // Both lists are taken before the first wire goes, so that removing one does not hide
    // another; the side comes from the list a node was found in, not from an equal node.
    const std::vector<QvnConnection> inputs = project.inputConnections();
    const std::vector<QvnConnection> params = project.paramConnections();
    auto disconnectAll = [&](const std::vector<QvnConnection>& wires, PinRef::Side side) {
        for (const QvnConnection& wire : wires) {
            if (leavesOutput(wire, moduleID, pin)) {
                // The wire is removed through its input end. When two listed wires share that end,
                // the first call takes both and the second finds nothing, which does no harm.
                disconnectPin(project, PinRef{wire.inModuleID().value_or(0), side,
                                              static_cast<int>(wire.inPinID().value_or(0))});
            }
        }
    };
    disconnectAll(inputs, PinRef::Side::input);
    disconnectAll(params, PinRef::Side::parameter);
}

} // namespace tarvik
