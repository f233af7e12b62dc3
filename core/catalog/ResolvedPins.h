#pragma once

#include "catalog/BlockDef.h"
#include "project/QvnModule.h"

#include <string>
#include <string_view>
#include <vector>

namespace tarvik {

class PlcProfiles;

/// One pin a placed block really has: its label before board mapping ("DI0", "X2", "Mod").
struct ResolvedPin {
    std::string label;
    PinKind kind = PinKind::input;
    PinDataType type = PinDataType::any;
    std::string help;
    /// Position among the element's pins of this side: the number wires store.
    int index = 0;

    bool operator==(const ResolvedPin&) const = default;
};

/// The resolved pins of a placed block, each side in pin order.
struct ResolvedPins {
    std::vector<ResolvedPin> inputs;
    std::vector<ResolvedPin> params;
    std::vector<ResolvedPin> outputs;
};

/// Where the labels of a placed block's pins come from.
enum class PinNaming {
    /// The definition's pins, with the rules of the block type (channels, groups, options).
    definition,
    /// The element's own PIN_NAME and TYPE: macro calls, templates, extension blocks and
    /// blocks without a definition.
    element,
};

/// Resolves the pins of a placed block against its definition (nullptr = unknown block). The
/// profile and its table matter only to SystemCmd, whose parameters the board's command names.
ResolvedPins resolvePins(const QvnModule& module, const BlockDef* def, PinNaming naming,
                         std::string_view profile, const PlcProfiles* profiles);

} // namespace tarvik
