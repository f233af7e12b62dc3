#pragma once

#include "catalog/BlockDef.h"
#include "project/XmlNode.h"

#include <string_view>
#include <vector>

namespace tarvik {

/// The group element of a block's pins of that kind: IN_PINS, PARAM_PINS or OUT_PINS.
std::string_view pinGroupName(PinKind kind);
/// The element of one pin of that kind: IN_PIN, PARAM_PIN or OUT_PIN.
std::string_view pinElementName(PinKind kind);
/// A pin element as a newly placed block has it for that definition pin: the definition's
/// initial VALUE on inputs and parameters, and RIGHTS "2".
XmlNodePtr newDefinitionPin(const PinDef& pin);

/// The block's first pin group of that kind, appended empty when it has none.
XmlNodePtr pinGroup(XmlNode& module, PinKind kind);
/// The pin elements of a group, in order; the position is the pin number.
std::vector<XmlNodePtr> pinElements(const XmlNode& group, PinKind kind);
/// Makes the list the group's pins, in order; children that are no pins stay, after them.
void replacePinElements(XmlNode& group, PinKind kind, std::vector<XmlNodePtr> pins);

} // namespace tarvik
