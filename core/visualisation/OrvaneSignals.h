#pragma once

#include "visualisation/OrvaneSignal.h"
#include "visualisation/OrvaneSignalSettings.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace tarvik {

class BlockCatalog;
class QvnProject;

/// The signals of a project, derived whenever they are needed, and the settings the
/// visualisation document keeps for them.
namespace OrvaneSignals {

/// Every output of every block off the macro pages, board channels named as the board's pins
/// (unwired 8xAI channels left out); variables first, then by name in reading order.
std::vector<OrvaneSignal> signals(QvnProject& project);
std::vector<OrvaneSignal> signals(QvnProject& project, const BlockCatalog& catalog);
/// The readable entries of the document's "signals" array, in document order.
std::vector<OrvaneSignalSettings> settings(std::span<const std::uint8_t> document);

/// The first signal with that binding (station compared too).
std::optional<OrvaneSignal> signal(const OrvaneBinding& binding, QvnProject& project);
/// The first settings entry of that binding; a binding with a station never matches.
std::optional<OrvaneSignalSettings> settings(const OrvaneBinding& binding,
                                             std::span<const std::uint8_t> document);

} // namespace OrvaneSignals

} // namespace tarvik
