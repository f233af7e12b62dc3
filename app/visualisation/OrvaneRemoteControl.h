#pragma once

#include "visualisation/OrvaneRemoteHub.h"

#include <optional>

namespace tarvik {

class QvnDocument;

/// The PIN check each open document asks of its remote viewers before they may operate its
/// visualisation (on the local network, through the public link, on a cloud board). No entry:
/// remote control is off. An entry stays until it is removed or the program ends, and is
/// never handed to another document, even one that takes a closed one's address. Main thread
/// only.
namespace OrvaneRemoteControl {

/// The document's check; none while remote control is off.
std::optional<OrvaneRemoteHub::Control> of(QvnDocument& document);
/// Sets the document's check, or turns remote control off with none.
void set(QvnDocument& document, std::optional<OrvaneRemoteHub::Control> control);

} // namespace OrvaneRemoteControl

} // namespace tarvik
