/*
 * Edits a whole project around macros and board pins, working on modules that already exist.
 * buildMacroInterface creates, fills and prunes the interface blocks of a macro page and returns
 * them under "in", "par" and "out"; connect adds one wire between two modules by pin label.
 * applyBoardPinDirections reads the wires and input values of the project to see which board pins
 * are in use, then writes the direction masks into a SystemCmd block, so it has to run after the
 * wires and values it should count.
 */
#include "ai/PlanBuilder.h"

#include "ai/PlanText.h"
#include "catalog/BlockCatalog.h"
#include "project/QvnProject.h"

#include <algorithm>
#include <array>

namespace tarvik {

namespace {

// The result points into the given vector, which has to outlive it; null when no label matches.
const ResolvedPin* labelled(const std::vector<ResolvedPin>& pins, std::string_view label) {
    const auto found = std::find_if(pins.begin(), pins.end(),
                                    [&](const ResolvedPin& pin) { return pin.label == label; });
    return found != pins.end() ? &*found : nullptr;
}

std::string endText(std::int64_t module, std::int64_t pin) {
    return std::to_string(module) + "." + std::to_string(pin);
}

// A pin outside 0 to 63 gives no bit, since shifting by it would be undefined.
std::uint64_t bit(int pin) {
    return pin >= 0 && pin < 64 ? std::uint64_t{1} << pin : 0;
}

/// Board pins read by 8xDI blocks whose output feeds something, and driven by 8xDO blocks whose
/// channel input is wired or set.
std::pair<std::uint64_t, std::uint64_t> pinsInUse(QvnProject& project,
                                                  const BlockCatalog& catalog) {
    std::set<std::string, std::less<>> fedOutputs;
    std::set<std::string, std::less<>> fedInputs;
    for (const QvnConnection& wire : project.inputConnections()) {
        fedOutputs.insert(endText(wire.outModuleID().value_or(0), wire.outPinID().value_or(0)));
        fedInputs.insert(endText(wire.inModuleID().value_or(0), wire.inPinID().value_or(0)));
    }
    // An 8xDI output may feed a parameter as well as an input. The target ends are not needed
    // here, because an 8xDO channel is looked up among the inputs only.
    for (const QvnConnection& wire : project.paramConnections()) {
        fedOutputs.insert(endText(wire.outModuleID().value_or(0), wire.outPinID().value_or(0)));
    }
    std::uint64_t inputs = 0;
    std::uint64_t outputs = 0;
    for (const QvnModule& module : project.modules()) {
        const std::optional<std::vector<int>> pins = PlanBuilder::activePins(module, catalog);
        if (!pins) {
            continue;
        }
        const BlockDef* def = catalog.block(module.guid());
        const bool reads = def != nullptr && def->type == "8xDI";
        const std::vector<QvnPin> channelInputs = module.inputPins();
        for (std::size_t j = 0; j < pins->size(); ++j) {
            const auto position = static_cast<std::int64_t>(j);
            // A block that has active pins and is not an 8xDI is handled as an output block from
            // here on.
            if (reads) {
                if (fedOutputs.contains(endText(module.id(), position))) {
                    inputs |= bit((*pins)[j]);
                }
                continue;
            }
            // Channel j of an output block is input j + 1, as input 0 is not a channel. With
            // active pins 4 and 5, a wire into input 2 belongs to j = 1 and sets bit 5.
            const bool wired = fedInputs.contains(endText(module.id(), position + 1));
            // A missing value reads as "0" and leaves the channel unused; any text other than "0"
            // counts as set.
            const bool set =
                j + 1 < channelInputs.size() && channelInputs[j + 1].value().value_or("0") != "0";
            if (wired || set) {
                outputs |= bit((*pins)[j]);
            }
        }
    }
    return {inputs, outputs};
}

// Finds the command by the decimal text "770" in its second input, the same text that
// applyBoardPinDirections writes into a block it adds, so a later run updates that block instead
// of adding another.
std::optional<QvnModule> pinDirectionBlock(QvnProject& project, const BlockCatalog& catalog) {
    for (const QvnModule& module : project.modules()) {
        const std::vector<QvnPin> inputs = module.inputPins();
        if (module.hasBlockType("SystemCmd", catalog) && inputs.size() >= 2 &&
            inputs[1].value() == "770") {
            return module;
        }
    }
    return std::nullopt;
}

// Without a page the first page that is not a macro is taken. Nothing is added when the catalog
// has no SystemCmd or no such page exists.
std::optional<QvnModule> addPinDirectionBlock(QvnProject& project,
                                              const std::optional<std::string>& page,
                                              const BlockCatalog& catalog) {
    const std::vector<BlockDef> all = catalog.allBlocks();
    const auto def = std::find_if(all.begin(), all.end(),
                                  [](const BlockDef& d) { return d.type == "SystemCmd"; });
    if (def == all.end()) {
        return std::nullopt;
    }
    std::optional<std::string> target = page;
    if (!target) {
        for (const QvnPage& candidate : project.pages()) {
            if (!candidate.isMacro()) {
                target = candidate.caption();
                break;
            }
        }
    }
    if (!target) {
        return std::nullopt;
    }
    // The block goes below the lowest one of the page, with the height estimate that PlanLayout
    // uses: a block at Y 100 with 3 rows ends at 100 + 50 + 54 = 204. An empty page gives 40.
    std::int64_t y = 40;
    for (const QvnModule& module : project.modules()) {
        if (module.page() != *target) {
            continue;
        }
        const std::size_t rows = std::max<std::size_t>(
            {module.inputPins().size() + module.paramPins().size(), module.outputPins().size(), 1});
        y = std::max(y, module.node->intAttribute("Y").value_or(0) + 50 +
                            18 * static_cast<std::int64_t>(rows));
    }
    return project.addModule(*def, *target, {40, y});
}

} // namespace

// Pairs each planned pin with the position of the existing pin of the same name, so a kept pin can
// be told from a new one. With A and B existing and B and C planned, B carries 1 and C carries
// nothing.
std::vector<MacroPin> PlanBuilder::macroPins(const std::vector<ProjectPlanSet::Pin>& pins,
                                             const std::vector<MacroPin>& existing) {
    std::vector<MacroPin> result;
    for (const ProjectPlanSet::Pin& pin : pins) {
        const auto same = std::find_if(existing.begin(), existing.end(),
                                       [&](const MacroPin& old) { return old.name == pin.name; });
        result.push_back({pin.name, ProjectPlanSet::dataTypeCode(pin.type),
                          same != existing.end()
                              ? std::optional(static_cast<int>(same - existing.begin()))
                              : std::nullopt});
    }
    return result;
}

std::optional<QvnModule> PlanBuilder::findMacroIOBlock(const std::vector<QvnModule>& modules,
                                                       std::string_view page, MacroIOKind kind,
                                                       const CatalogView& catalog) {
    for (const QvnModule& module : modules) {
        if (module.page() == page && macroIOKind(module, catalog) == kind) {
            return module;
        }
    }
    return std::nullopt;
}

// Works in two passes: the first finds or adds a block for each kind and sets its pins, the second
// removes the interface blocks that ended up without pins.
PlanBuilder::Known PlanBuilder::buildMacroInterface(QvnProject& project,
                                                    const BlockCatalog& catalog,
                                                    std::string_view caption,
                                                    const ProjectPlanSet::Macro& macro) {
    using Pins = std::vector<ProjectPlanSet::Pin>;
    const std::array<std::tuple<MacroIOKind, const char*, Pins>, 3> kinds{{
        {MacroIOKind::inputs, "in", macro.inputs.value_or(Pins{})},
        {MacroIOKind::params, "par", macro.params.value_or(Pins{})},
        {MacroIOKind::outputs, "out", macro.outputs.value_or(Pins{})},
    }};
    Known interface;
    for (const auto& [kind, key, pins] : kinds) {
        std::optional<QvnModule> block =
            findMacroIOBlock(project.modules(), caption, kind, catalog);
        // The kind of an added block is known only after it is placed, so blocks are added until
        // one fits or none can be placed. Those passed over stay on the page, where a later kind
        // can pick them up through findMacroIOBlock or the last loop removes them.
        while (!block && !pins.empty()) {
            const std::optional<QvnModule> placed =
                project.addMacroIOBlock(caption, {40, 40}, catalog);
            if (!placed) {
                break;
            }
            if (macroIOKind(*placed, catalog) == kind) {
                block = placed;
            }
        }
        if (!block) {
            continue;
        }
        // An existing block whose kind has no planned pins gets an empty list here, which makes it
        // a candidate for removal below.
        project.setMacroIOPins(macroPins(pins, macroIOPins(*block)), *block, catalog);
        interface.insert_or_assign(key, *block);
    }
    for (const QvnModule& module : project.modules()) {
        if (module.page() == caption && macroIOKind(module, catalog) &&
            macroIOPins(module).empty()) {
            const std::int64_t id = module.id();
            project.removeModule(id);
            // A removed module must leave the returned map too, or the caller would hold a block
            // the project no longer has.
            std::erase_if(interface, [&](const auto& entry) { return entry.second.id() == id; });
        }
    }
    return interface;
}

// Returns nothing on success, else the message for the user, and then the project is unchanged.
std::optional<std::string> PlanBuilder::connect(QvnProject& project, const QvnModule& source,
                                                std::string_view output, const QvnModule& target,
                                                std::string_view input, std::string_view profile,
                                                const BlockCatalog& catalog, bool replace) {
    const ResolvedPins from = catalog.resolvedPins(source, profile);
    const ResolvedPin* out = labelled(from.outputs, output);
    if (out == nullptr) {
        return "Blok " + source.name() + " (" + typeName(source, catalog) + ") nemá výstup \"" +
               std::string(output) + "\". Výstupy: " + PlanText::pinList(from.outputs) + ".";
    }
    const ResolvedPins to = catalog.resolvedPins(target, profile);
    const ResolvedPin* in = labelled(to.inputs, input);
    // Inputs are searched before parameters, so a label found in both means the input.
    const bool parameter = in == nullptr;
    if (parameter) {
        in = labelled(to.params, input);
    }
    if (in == nullptr) {
        std::vector<ResolvedPin> all = to.inputs;
        all.insert(all.end(), to.params.begin(), to.params.end());
        return "Blok " + target.name() + " (" + typeName(target, catalog) + ") nemá vstup \"" +
               std::string(input) + "\". Vstupy: " + PlanText::pinList(all) + ".";
    }
    // Inputs and parameters are numbered separately: input 0 and parameter 0 of one module are
    // different pins. Only wires of the matching kind may therefore count as occupying the pin.
    const std::vector<QvnConnection> wires =
        parameter ? project.paramConnections() : project.inputConnections();
    const bool occupied = std::any_of(wires.begin(), wires.end(), [&](const QvnConnection& wire) {
        return wire.inModuleID().value_or(0) == target.id() &&
               wire.inPinID().value_or(0) == in->index;
    });
    if (occupied && !replace) {
        return "Do vstupu " + target.name() + "." + std::string(input) +
               " vede víc spojů – každý vstup může mít jen jeden zdroj.";
    }
    project.addConnection(
        {source.id(), PinRef::Side::output, out->index},
        {target.id(), parameter ? PinRef::Side::parameter : PinRef::Side::input, in->index});
    return std::nullopt;
}

void PlanBuilder::applyBoardPinDirections(QvnProject& project,
                                          const std::optional<std::string>& page,
                                          const BlockCatalog& catalog, ProjectResult& result) {
    // With no board pin in use nothing is written, and a direction block already in the project
    // keeps its values.
    const auto [inputs, outputs] = pinsInUse(project, catalog);
    if (inputs == 0 && outputs == 0) {
        return;
    }
    // A pin cannot have both directions, so an overlap ends the work before any mask is written.
    if ((inputs & outputs) != 0) {
        std::vector<std::string> both;
        for (int n = 0; n < 20; ++n) {
            if ((inputs & outputs & bit(n)) != 0) {
                both.push_back("DIO" + std::to_string(n));
            }
        }
        result.errors.push_back("Piny " + PlanText::joined(both) +
                                " jsou zároveň vstup (8xDI) i výstup (8xDO).");
        return;
    }
    // A set bit marks an input. Bits 4 to 6 are also set unless the pin is driven as an output.
    // Inputs 0 and 1 with output 4 give 0x03 | 0x60 = 0x63, that is 99.
    const std::uint64_t tris = inputs | (~outputs & 0x70);
    std::optional<QvnModule> block = pinDirectionBlock(project, catalog);
    if (!block) {
        block = addPinDirectionBlock(project, page, catalog);
        if (!block) {
            return;
        }
        const std::vector<QvnPin> commandInputs = block->inputPins();
        if (commandInputs.size() >= 2) {
            commandInputs[1].node->setAttribute("770", "VALUE");
            commandInputs[1].node->setAttribute("0x", "DISPLAY_FORMAT");
        }
        result.warnings.push_back(
            "Přidán SystemCmd 0x302 (směr pinů, Tris = " + std::to_string(tris & 0xFFFF) + ").");
    }
    // The mask is split over two parameters, the low 16 bits first. Input pin 17 is bit 1 of the
    // second one, which adds 2 there. Values of a block found in the project are overwritten in
    // the same way.
    const std::vector<QvnPin> params = block->paramPins();
    if (params.size() >= 2) {
        params[0].node->setAttribute(std::to_string(tris & 0xFFFF), "VALUE");
        params[1].node->setAttribute(std::to_string(tris >> 16), "VALUE");
    }
}

} // namespace tarvik
