// Pin-count operations of QvnProject: variable input groups, optional pins, calibration and
// matrix parameters, and moving a block's wires after its pins were rebuilt.
#include "project/QvnProject.h"

#include "project/PinElements.h"

#include <algorithm>
#include <array>
#include <limits>
#include <string>

namespace tarvik {

namespace {

// Each row ties one pin of one block type to the module attribute that switches it on. The pin
// name is compared with the abbreviation in the block definition, and the kind decides both the
// pin group and the wire end that setPinOption changes. That method finds a row by block type and
// attribute together, so this pair must stay unique: DateTime has two rows only because their
// attributes differ.
constexpr std::array<OptionalPin, 4> optionalPinTable = {{
    {"Div", "Mod", PinKind::output, "MODULO_VISIBLE", "Výstup zbytku Mod"},
    {"Mean", "Cnt", PinKind::parameter, "PINS_VISIBLE", "Parametr Cnt (počet vzorků)"},
    {"DateTime", "Offs", PinKind::input, "INP_OFFSET", "Vstup posunu Offs"},
    {"DateTime", "SOD", PinKind::output, "SOD_VISIBLE", "Výstup SOD (sekundy od půlnoci)"},
}};

// Null means the pin is not optional, which optionalPinIndex takes as always shown. The kind must
// match as well as the names.
const OptionalPin* optionalPin(std::string_view blockType, std::string_view pinName, PinKind kind) {
    for (const auto& entry : optionalPinTable) {
        if (entry.blockType == blockType && entry.pinName == pinName && entry.kind == kind) {
            return &entry;
        }
    }
    return nullptr;
}

/// Where the optional pin sits among the block's pins of its kind: after every definition pin
/// before it that the block shows (other optional pins only while switched on, a variable input
/// group with its current size).
int optionalPinIndex(const QvnModule& module, const BlockDef& def, const OptionalPin& entry,
                     const CatalogView& catalog) {
    int index = 0;
    bool variableCounted = false;
    for (const auto& pin : def.pins) {
        if (pin.kind != entry.kind) {
            continue;
        }
        if (pin.abbr == entry.pinName) {
            // The optional pin itself is not counted, so the result is the same whether it is
            // about to be inserted or removed.
            return index;
        }
        // A definition may list several variable inputs, while variablePinCount gives the size of
        // the whole group. Adding it at the first one only keeps a group of 3 from being counted
        // again for every further variable pin.
        if (pin.variable && pin.kind == PinKind::input) {
            if (!variableCounted) {
                index += module.variablePinCount(catalog).value_or(0);
                variableCounted = true;
            }
        } else if (auto other = optionalPin(def.type, pin.abbr, pin.kind)) {
            index += module.optionFlag(other->attribute) ? 1 : 0;
        } else {
            ++index;
        }
    }
    // Reached when the definition does not list the pin: it then goes after all shown pins of its
    // kind.
    return index;
}

/// The map that keeps every pin but one removed (-1: none) or one inserted at a position.
QvnProject::PinMap shiftedPins(int count, int removed, int inserted) {
    QvnProject::PinMap map;
    for (int i = 0; i < count; ++i) {
        if (i == removed) {
            continue;
        }
        int shifted = removed >= 0 && i > removed ? i - 1 : i;
        map[i] = inserted >= 0 && i >= inserted ? shifted + 1 : shifted;
    }
    return map;
}

XmlNodePtr emptyParamPin() {
    return XmlNode::make("PARAM_PIN");
}

/// Moves (or drops) one end of a wire; false when the map drops it.
bool remapEnd(XmlNode& wire, std::string_view pinAttribute, const QvnProject::PinMap& map) {
    auto pin = wire.intAttribute(pinAttribute);
    // The range is tested before the cast, as a narrowed index could otherwise match the key of
    // another pin.
    if (!pin || *pin < std::numeric_limits<int>::min() || *pin > std::numeric_limits<int>::max()) {
        return false;
    }
    auto found = map.find(static_cast<int>(*pin));
    if (found == map.end()) {
        return false;
    }
    wire.setAttribute(std::to_string(found->second), pinAttribute);
    return true;
}

} // namespace

// The span views the static table, so it stays valid while the program runs.
std::span<const OptionalPin> QvnProject::optionalPins() {
    return optionalPinTable;
}

// An absent map leaves that side alone, whereas an empty map drops every wire on that side of the
// module. Keys must be the indices from before the pins were rebuilt.
void QvnProject::remapWires(std::int64_t moduleID, const std::optional<PinMap>& inputs,
                            const std::optional<PinMap>& params,
                            const std::optional<PinMap>& outputs) {
    auto connections = section("CONNECTIONS");
    struct Group {
        std::string_view name;
        const std::optional<PinMap>& targets;
    };
    // Wires are grouped by the kind of their target pin, so an output's wires can be in either
    // group and the outputs map is applied to both.
    for (const Group& group :
         {Group{"IN_CONNECTIONS", inputs}, Group{"PARAM_CONNECTIONS", params}}) {
        auto wires = connections->child(group.name);
        if (!wires) {
            continue;
        }
        std::vector<XmlNodePtr> kept;
        kept.reserve(wires->children.size());
        for (const auto& wire : wires->children) {
            bool keep = true;
            if (wire->name == "CONNECTION") {
                // A block wired to itself matches both tests, and both ends are updated in the
                // same pass. Each end is read and rewritten once, so chained entries such as 1→2
                // and 2→3 do not move a wire twice.
                if (group.targets && wire->intAttribute("IN_MODULE_ID") == moduleID) {
                    keep = remapEnd(*wire, "IN_PIN_ID", *group.targets);
                }
                if (keep && outputs && wire->intAttribute("OUT_MODULE_ID") == moduleID) {
                    keep = remapEnd(*wire, "OUT_PIN_ID", *outputs);
                }
            }
            // Nodes other than CONNECTION are kept too, and the order of the survivors does not
            // change.
            if (keep) {
                kept.push_back(wire);
            }
        }
        wires->children = std::move(kept);
    }
}

void QvnProject::remapWires(std::int64_t moduleID, PinKind side, const PinMap& map) {
    remapWires(moduleID, side == PinKind::input ? std::optional(map) : std::nullopt,
               side == PinKind::parameter ? std::optional(map) : std::nullopt,
               side == PinKind::output ? std::optional(map) : std::nullopt);
}

// Resizes the variable group at its end: growing adds new pins after the existing ones, shrinking
// drops the last ones, and the inputs behind the group shift. Nothing happens when the definition
// or the current size is unknown.
void QvnProject::setInputCount(const QvnModule& module, int count, const CatalogView& catalog) {
    const BlockDef* def = catalog.block(module.guid());
    auto current = module.variablePinCount(catalog);
    if (def == nullptr || !current) {
        return;
    }
    // The group stands where the definition's first variable input stands among its inputs.
    const PinDef* variable = nullptr;
    int before = 0;
    for (const auto& pin : def->pins) {
        if (pin.kind != PinKind::input) {
            continue;
        }
        if (pin.variable) {
            variable = &pin;
            break;
        }
        ++before;
    }
    // A negative count empties the group.
    count = std::max(count, 0);
    auto group = pinGroup(*module.node, PinKind::input);
    auto pins = pinElements(*group, PinKind::input);
    int total = static_cast<int>(pins.size());
    // The node may hold fewer pins than the definition and the stored size suggest. Both bounds
    // are cut to the real number so that the iterator ranges below stay inside the vector.
    before = std::min(before, total);
    int groupEnd = std::min(before + *current, total);

    std::vector<XmlNodePtr> rebuilt;
    PinMap map;
    // With one pin before the group, a group of 3, one pin after it and a new count of 2, groupEnd
    // is 4. Pins 0 to 2 keep their index, pin 3 gets no entry and loses its wires, and pin 4 goes
    // to 4 - 3 + 2 = 3.
    for (int i = 0; i < total; ++i) {
        int target = i;
        if (i >= groupEnd) {
            target = i - (groupEnd - before) + count;
        } else if (i >= before + count) {
            continue;
        }
        map[i] = target;
    }
    rebuilt.insert(rebuilt.end(), pins.begin(), pins.begin() + before);
    rebuilt.insert(rebuilt.end(), pins.begin() + before,
                   pins.begin() + std::min(groupEnd, before + count));
    // Starts from the pins really present, so a group that was shorter than its stored size is
    // filled up as well.
    for (int added = groupEnd - before; added < count; ++added) {
        rebuilt.push_back(newDefinitionPin(*variable));
    }
    rebuilt.insert(rebuilt.end(), pins.begin() + groupEnd, pins.end());
    replacePinElements(*group, PinKind::input, std::move(rebuilt));
    module.node->setAttribute(std::to_string(count), "INPUT_COUNT");
    remapWires(module.id(), PinKind::input, map);
}

// Shows or hides one optional pin and moves the wires of its kind to match. An option not in the
// table for this block type is ignored.
void QvnProject::setPinOption(const QvnModule& module, std::string_view option, bool enabled,
                              const CatalogView& catalog) {
    const BlockDef* def = catalog.block(module.guid());
    if (def == nullptr) {
        return;
    }
    auto entry =
        std::find_if(optionalPinTable.begin(), optionalPinTable.end(), [&](const OptionalPin& e) {
            return e.blockType == def->type && e.attribute == option;
        });
    // Leaving when the flag already has the wanted state prevents a second pin from being inserted
    // or a neighbour from being erased.
    if (entry == optionalPinTable.end() || module.optionFlag(option) == enabled) {
        return;
    }
    // The index depends on the other option flags and the variable group, and is cut to the pins
    // present so that insertion stays in range.
    int index = optionalPinIndex(module, *def, *entry, catalog);
    auto group = pinGroup(*module.node, entry->kind);
    auto pins = pinElements(*group, entry->kind);
    int total = static_cast<int>(pins.size());
    index = std::min(index, total);
    std::optional<PinMap> map;
    if (enabled) {
        auto pinDef = std::find_if(def->pins.begin(), def->pins.end(), [&](const PinDef& p) {
            return p.kind == entry->kind && p.abbr == entry->pinName;
        });
        // Stands in when the definition does not list the pin: only its kind is set.
        PinDef bare;
        bare.kind = entry->kind;
        pins.insert(pins.begin() + index,
                    newDefinitionPin(pinDef != def->pins.end() ? *pinDef : bare));
        // total is the count before the insertion, because the map's keys are old indices.
        map = shiftedPins(total, -1, index);
    } else if (index < total) {
        pins.erase(pins.begin() + index);
        map = shiftedPins(total, index, -1);
    }
    replacePinElements(*group, entry->kind, std::move(pins));
    module.node->setAttribute(enabled ? std::optional<std::string>("True") : std::nullopt, option);
    if (map) {
        remapWires(module.id(), entry->kind, *map);
    }
}

void QvnProject::setCalibrationPoints(const QvnModule& module, int count) {
    auto group = module.node->child("PARAM_PINS");
    if (!group) {
        return;
    }
    // The limits are applied before the comparison, so a request for 1 on a block with 2 points
    // changes nothing.
    count = std::clamp(count, 2, 17);
    int current = module.calibrationPointCount();
    if (count == current) {
        return;
    }
    // Two rows of points (first row, then second row); a row keeps its first columns and its
    // last one, which stays last, so the ends of the characteristic do not move.
    auto pins = pinElements(*group, PinKind::parameter);
    int total = static_cast<int>(pins.size());
    std::vector<XmlNodePtr> laid(static_cast<std::size_t>(2 * count));
    PinMap map;
    // Pins are stored row by row. Going from 3 to 5 points maps 0, 1, 2 to 0, 1, 4 and 3, 4, 5 to
    // 5, 6, 9. Going from 5 to 3 keeps columns 0, 1 and 4 of each row, and the wires of columns 2
    // and 3 are dropped.
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < current; ++column) {
            int from = row * current + column;
            if (from >= total) {
                continue;
            }
            int to = -1;
            // The last column must be tested first: when the row grows it would also pass the test
            // below and stay in its old place.
            if (column == current - 1) {
                to = count - 1;
            } else if (column < count - 1) {
                to = column;
            }
            if (to >= 0) {
                laid[static_cast<std::size_t>(row * count + to)] = pins[from];
                map[from] = row * count + to;
            }
        }
    }
    // Slots that received no old pin, such as the new columns, get an empty element.
    for (auto& pin : laid) {
        if (!pin) {
            pin = emptyParamPin();
        }
    }
    replacePinElements(*group, PinKind::parameter, std::move(laid));
    // Three points is the default and is passed as no value instead of a number.
    module.node->setAttribute(count == 3 ? std::nullopt : std::optional(std::to_string(count)),
                              "POINT_COUNT");
    remapWires(module.id(), PinKind::parameter, map);
}

void QvnProject::setMatrixSize(const QvnModule& module, int rows, int cols) {
    auto group = module.node->child("PARAM_PINS");
    if (!group) {
        return;
    }
    rows = std::max(rows, 0);
    cols = std::max(cols, 0);
    // Four fixed parameters come before the cells, so a block never has fewer than four.
    auto wanted = static_cast<std::size_t>(static_cast<std::int64_t>(rows) * cols + 4);
    auto pins = pinElements(*group, PinKind::parameter);
    // Shrinking cuts pins off the end, and growing adds null pointers that the loop fills.
    pins.resize(wanted);
    for (auto& pin : pins) {
        if (!pin) {
            pin = emptyParamPin();
        }
    }
    replacePinElements(*group, PinKind::parameter, std::move(pins));
    bool single = rows == 1 && cols == 1;
    module.node->setAttribute(single ? std::nullopt : std::optional(std::to_string(rows)),
                              "ROW_COUNT");
    module.node->setAttribute(single ? std::nullopt : std::optional(std::to_string(cols)),
                              "COL_COUNT");
    // No index changes here. The identity map only serves to drop wires to parameters past the new
    // end: with 10 parameters, a wire to index 10 has no entry and is removed.
    PinMap kept;
    for (std::size_t i = 0; i < wanted; ++i) {
        kept[static_cast<int>(i)] = static_cast<int>(i);
    }
    remapWires(module.id(), PinKind::parameter, kept);
}

} // namespace tarvik
