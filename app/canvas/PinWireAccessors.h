#pragma once

#include "project/PinRef.h"
#include "project/QvnConnection.h"
#include "project/QvnProject.h"
#include "project/XmlNode.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarvik {

// The small writes the pin and wire menus and the property sheets make on pin and wire
// elements. None registers an undo step: each caller runs them inside one edit of its own.

/// The element of a pin on any side; nullptr without the block or with the index out of range.
XmlNodePtr pinElement(QvnProject& project, const PinRef& pin);
/// The first wire into an input or parameter pin, matched by IN_MODULE_ID and IN_PIN_ID
/// (missing or unreadable counts as 0); none for an output pin or an unwired one.
std::optional<QvnConnection> wireInto(QvnProject& project, const PinRef& pin);
/// A flag of the first wire into the pin is exactly "True".
bool wireFlag(QvnProject& project, const PinRef& pin, std::string_view attribute);
/// Sets the flag of the first wire into the pin to "True", or removes every such attribute.
void setWireFlag(QvnProject& project, const PinRef& pin, std::string_view attribute, bool on);

/// Removes every wire into an input or parameter pin, matched as wireInto() matches: a wire
/// the canvas shows at a pin can always be removed there, also one without IN_PIN_ID.
void disconnectPin(QvnProject& project, const PinRef& pin);

/// INVERTED "True", or every INVERTED removed; nothing without a node.
void setPinInverted(bool inverted, const XmlNodePtr& node);
/// DISPLAY_FORMAT set to a non-empty format, or every DISPLAY_FORMAT removed for an empty one.
void setDisplayFormat(const std::string& format, const XmlNodePtr& node);
/// Removes the wires into every input pin, then into every parameter pin of the block.
void disconnectInputs(std::int64_t moduleID, QvnProject& project);
/// Removes every wire that leaves that output of the block, into input and parameter pins
/// alike; a wire without OUT_MODULE_ID or OUT_PIN_ID counts them as 0.
void disconnectOutput(std::int64_t moduleID, int pin, QvnProject& project);

} // namespace tarvik
