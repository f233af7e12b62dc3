// Bringing placed extension blocks to the pins of their installed version.
#include "extensions/ExtensionLibrary.h"

#include "project/QvnProject.h"

#include <array>

namespace tarvik {

namespace {

struct PinSide {
    PinKind kind;
    const std::vector<MacroPin>& pins;
};

std::array<PinSide, 3> sides(const MacroInterface& interface) {
    return {PinSide{PinKind::input, interface.inputs},
            PinSide{PinKind::parameter, interface.params},
            PinSide{PinKind::output, interface.outputs}};
}

/// Every pin carries a name, and the names are the template's, in its order.
bool isUpToDate(const QvnModule& block, const MacroInterface& interface) {
    for (const PinSide& side : sides(interface)) {
        std::size_t k = 0;
        bool same = true;
        const std::size_t count = block.visitPins(side.kind, [&](const XmlNodePtr& pin) {
            const std::string* name = pin->findAttribute("PIN_NAME");
            same = same && name != nullptr && !name->empty() && k < side.pins.size() &&
                   *name == side.pins[k].name;
            ++k;
        });
        if (!same || count != side.pins.size()) {
            return false;
        }
    }
    return true;
}

/// A pin without a name takes the template pin's at its position, so that the rebuild keeps
/// it (with its value and wires) instead of replacing it.
void nameUnnamedPins(const QvnModule& block, const MacroInterface& interface) {
    for (const PinSide& side : sides(interface)) {
        std::size_t k = 0;
        block.visitPins(side.kind, [&](const XmlNodePtr& pin) {
            const std::string* name = pin->findAttribute("PIN_NAME");
            if ((name == nullptr || name->empty()) && k < side.pins.size()) {
                pin->setAttribute(side.pins[k].name, "PIN_NAME");
            }
            ++k;
        });
    }
}

} // namespace

bool ExtensionLibrary::refreshPins(QvnProject& project) {
    const auto current = snapshot();
    bool changed = false;
    for (const QvnModule& block : project.modules()) {
        const Registered* entry = registered(*current, block.guid());
        if (entry == nullptr || isUpToDate(block, entry->pins.interface)) {
            continue;
        }
        nameUnnamedPins(block, entry->pins.interface);
        project.applyMacroPins(block, entry->pins.interface, entry->pins.defaults);
        changed = true;
    }
    return changed;
}

} // namespace tarvik
