/*
 * Builds one page of a project from the blocks and wires of a plan, with a Build object carrying
 * the state between the steps. Pin names are collected first, then blocks are created and fitted
 * to them, settings applied, wires connected, the pin direction command added and everything laid
 * out. Each step looks blocks up in maps that earlier steps filled, so the order matters. Faults
 * are gathered in the Result while the remaining items are still handled, so a project can be
 * changed even when errors come back. replacePage wraps the same build between clearing the page
 * and placing its new blocks.
 */
#include "ai/PlanBuilder.h"

#include "ai/PlanLayout.h"
#include "ai/PlanPagePlaces.h"
#include "ai/PlanText.h"
#include "catalog/BlockCatalog.h"
#include "catalog/PlcProfiles.h"
#include "compiler/BlockAvailability.h"
#include "project/QvnProject.h"

#include <algorithm>

namespace tarvik {

namespace {

// Compared with canonical profile names only, so a raw PROFILE value has to pass through
// PlcProfiles first.
constexpr const char* logoProfile = "Siemens LOGO! 8";
// The id under which the added direction block is kept, which lets layout and replacePage treat it
// like a planned block.
constexpr const char* pinDirectionKey = "_pins";

// One wire split into its four names; the target pin has already gone through pinAlias.
struct ParsedWire {
    std::string source, sourcePin, target, targetPin;
};

/// The working state of one build.
struct Build {
    Build(QvnProject& project, std::string_view page, const BlockCatalog& catalog,
          const PlanBuilder::Names& deferrable, bool pinDirections)
        : project(project), page(page), catalog(catalog), deferrable(deferrable),
          pinDirections(pinDirections) {}

    QvnProject& project;
    std::string page;
    const BlockCatalog& catalog;
    // Held by reference like the project and the catalog, so all three have to outlive the build.
    const PlanBuilder::Names& deferrable;
    bool pinDirections;

    std::string profile;
    bool ownOrLogo = false;
    bool logo = false;
    // In thread number order: the name at index 0 is thread 1.
    std::vector<std::string> threads;

    // Starts as the known blocks and grows with every block placed. A block that was refused is
    // absent, and this is how settings and wires notice it.
    PlanBuilder::Known ids;
    // Type texts as the plan writes them, for planned blocks only. A known block has no entry, so
    // pinAlias leaves its pin names alone.
    std::map<std::string, std::string, std::less<>> types;
    // Pins named by wires, set and inv for each block id. adaptPins fits a block to them, and the
    // board pin masks are read from them.
    std::map<std::string, PlanBuilder::Names, std::less<>> usedPins;
    std::vector<ParsedWire> wires;
    // Bit n stands for board pin n, here and in doMask. Both come from pin names used in the plan,
    // not from connections made, and are complete only after the last placeBlock.
    std::uint64_t diMask = 0;
    std::uint64_t doMask = 0;
    PlanBuilder::Result result;
};

// Whole category or single type: everything in Communication is refused, the rest by exact type
// name.
bool isLogoExcluded(const BlockDef& def) {
    static const PlanBuilder::Names types{
        "8xPWM",     "2xAO",     "Cnt",      "IRC",      "ReadAI",   "ReadDallas", "StepDriver",
        "IIC_16xAI", "IIC_3xDO", "IIC_8xAI", "IIC_8xAO", "IIC_8xDO", "IIC_9xDI",   "IIC_9xDICnt",
        "SystemCmd", "P3Menu",   "Logger",   "SaveData", "Segment"};
    return types.contains(def.type) || def.category == "Communication";
}

/// "Clr" of the display configuration blocks is their "Rst" input.
std::string pinAlias(const Build& build, std::string_view block, std::string pin) {
    // Needs build.types filled, so build does that before parsing wires. The wire targets, set and
    // inv names all pass through here, which keeps usedPins and the later label lookups in
    // agreement.
    const auto type = build.types.find(block);
    if (type != build.types.end() &&
        (type->second == "LcdConfig" || type->second == "OledConfig") && pin == "Clr") {
        return "Rst";
    }
    return pin;
}

void ensurePage(Build& build) {
    for (const QvnPage& page : build.project.pages()) {
        if (page.caption() == build.page) {
            return;
        }
    }
    build.project.addPage(build.page);
}

void parseWires(Build& build, const std::vector<std::vector<std::string>>& wires) {
    for (const std::vector<std::string>& wire : wires) {
        // A wire with any number of ends other than two fails the same way as an end that does not
        // split.
        const auto source = wire.size() == 2 ? PlanBuilder::splitEndpoint(wire[0]) : std::nullopt;
        const auto target = wire.size() == 2 ? PlanBuilder::splitEndpoint(wire[1]) : std::nullopt;
        if (!source || !target) {
            build.result.errors.push_back("Spoj " + PlanText::quotedList(wire) +
                                          " musí mít tvar [\"blok.Výstup\", \"blok.Vstup\"].");
            continue;
        }
        // Only the target is translated, because the renamed pin is an input.
        const std::string targetPin = pinAlias(build, target->first, target->second);
        build.usedPins[source->first].insert(source->second);
        build.usedPins[target->first].insert(targetPin);
        build.wires.push_back({source->first, source->second, target->first, targetPin});
    }
}

void noteSettingNames(Build& build, const std::vector<ProjectPlan::Block>& blocks) {
    for (const ProjectPlan::Block& block : blocks) {
        PlanBuilder::Names& used = build.usedPins[block.id];
        if (block.set) {
            for (const auto& entry : *block.set) {
                used.insert(pinAlias(build, block.id, entry.first));
            }
        }
        for (const std::string& name : block.inv.value_or(std::vector<std::string>{})) {
            used.insert(pinAlias(build, block.id, name));
        }
    }
}

const BlockDef* findDefinition(const std::vector<BlockDef>& all, std::string_view type) {
    // An exact match over the whole list comes first, so a type that differs only in case cannot
    // shadow the one that was written.
    const auto exact =
        std::find_if(all.begin(), all.end(), [&](const BlockDef& def) { return def.type == type; });
    if (exact != all.end()) {
        return &*exact;
    }
    const std::string lower = PlanText::asciiLower(type);
    const auto folded = std::find_if(all.begin(), all.end(), [&](const BlockDef& def) {
        return PlanText::asciiLower(def.type) == lower;
    });
    return folded != all.end() ? &*folded : nullptr;
}

std::string similarTypes(const std::vector<BlockDef>& all, std::string_view type) {
    // The first three characters are searched anywhere in the type names: an unknown "iic_5xDO"
    // looks for "iic" and lists at most six different types that contain it, in catalog order.
    const std::string start = PlanText::firstCharacters(PlanText::asciiLower(type), 3);
    std::vector<std::string> similar;
    for (const BlockDef& def : all) {
        if (similar.size() == 6) {
            break;
        }
        if (!start.empty() && PlanText::asciiLower(def.type).find(start) != std::string::npos &&
            std::find(similar.begin(), similar.end(), def.type) == similar.end()) {
            similar.push_back(def.type);
        }
    }
    return similar.empty() ? std::string() : " Podobné: " + PlanText::joined(similar) + ".";
}

/// The first failing profile check of a definition, as its error.
std::optional<std::string> profileProblem(const Build& build, const BlockDef& def,
                                          const std::string& id) {
    const std::string named = "Blok " + def.type + " (" + id + ")";
    if (build.logo && isLogoExcluded(def)) {
        return named + " potřebuje hardware, který LOGO! nemá (Q7Net, I²C, PWM, analogové "
                       "výstupy, displeje TarvikPLC).";
    }
    // LOGO! passes this check as well, so for that profile only the exclusions above and the
    // micro:bit check below apply.
    if (def.category.starts_with("Tarvik/") && !build.ownOrLogo) {
        return named + " existuje jen pro TarvikPLC (ESP32 / Uno / micro:bit), ne pro profil " +
               build.profile + ".";
    }
    if (def.category == "Tarvik/micro:bit" && build.profile != "Tarvik micro:bit") {
        return named + " existuje jen pro BBC micro:bit V2 (profil Tarvik micro:bit), ne pro " +
               build.profile + ".";
    }
    return std::nullopt;
}

/// NAME becomes the plan id when it is a usable name no other block has.
void nameAfterId(Build& build, const QvnModule& module, const std::string& id) {
    if (id.empty() || id.find('.') != std::string::npos) {
        return;
    }
    for (const QvnModule& other : build.project.modules()) {
        // The node tells the module itself from the others, so a block already carrying the id
        // does not block its own name. When another block has the name, the module keeps the one
        // it was created with.
        if (other.node != module.node && other.name() == id) {
            return;
        }
    }
    module.node->setAttribute(id, "NAME");
}

std::optional<int> threadByName(const Build& build, std::string_view thread) {
    for (std::size_t i = 0; i < build.threads.size(); ++i) {
        if (PlanText::equalIgnoringCase(build.threads[i], thread)) {
            return static_cast<int>(i) + 1;
        }
    }
    return std::nullopt;
}

// The caller makes sure block.thread is set. Names win over numbers, so a thread that is itself
// named "2" is found by name. With three threads "3" gives 3, while "4" gives a warning and leaves
// THREAD_ID as it was.
void setThread(Build& build, const QvnModule& module, const ProjectPlan::Block& block) {
    std::optional<int> thread = threadByName(build, *block.thread);
    if (!thread) {
        const std::optional<std::int64_t> n = PlanText::signedDecimal(*block.thread);
        if (n && *n >= 1 && *n <= static_cast<std::int64_t>(build.threads.size())) {
            thread = static_cast<int>(*n);
        }
    }
    if (thread) {
        module.node->setAttribute(std::to_string(*thread), "THREAD_ID");
        return;
    }
    build.result.warnings.push_back(
        "Vlákno \"" + *block.thread + "\" (" + block.id +
        ") neexistuje, použito výchozí. Vlákna: " + PlanText::joined(build.threads) + ".");
}

// The one place where a planned block becomes known to later steps: ids serves settings, wires and
// layout, moduleIDs is the answer for the caller.
void record(Build& build, const QvnModule& module, const std::string& id) {
    nameAfterId(build, module, id);
    build.ids.emplace(id, module);
    build.result.moduleIDs[id] = module.id();
}

void placeMacroCall(Build& build, const ProjectPlan::Block& block) {
    const std::string macro = block.macro.value_or("");
    const std::vector<std::string> macros = build.project.macroNames();
    std::optional<QvnModule> module;
    // A missing macro name, an unknown macro and a block that could not be added all end in the
    // same error below.
    if (block.macro && std::find(macros.begin(), macros.end(), macro) != macros.end()) {
        module = build.project.addMacroBlock(macro, build.page, {0, 0}, build.catalog);
    }
    if (!module) {
        build.result.errors.push_back("Blok " + block.id + " spouští makro \"" + macro +
                                      "\", které projekt nemá. Makra: " + PlanText::joined(macros) +
                                      ".");
        return;
    }
    record(build, *module, block.id);
    // A page whose caption starts with "*" gets no thread. Elsewhere only names are matched, and
    // one that is not found leaves the thread unchanged without a warning.
    if (block.thread && !build.page.starts_with('*')) {
        if (const std::optional<int> thread = threadByName(build, *block.thread)) {
            module->node->setAttribute(std::to_string(*thread), "THREAD_ID");
        }
    }
}

// Each refusal returns before record, so the block stays out of ids and the wires that name it are
// reported or deferred later. The id check comes first and also covers the known blocks, which are
// in ids from the start.
void placeBlock(Build& build, const std::vector<BlockDef>& all, const ProjectPlan::Block& block) {
    const std::string& id = block.id;
    if (build.ids.contains(id)) {
        build.result.errors.push_back("Blok id \"" + id + "\" je v plánu dvakrát.");
        return;
    }
    const std::string lowerType = PlanText::asciiLower(block.type);
    // The two macro types are handled before the catalog lookup, since an interface belongs to the
    // macro's own lists and a call needs the macro's name instead of a definition.
    if (lowerType == "macro io") {
        build.result.errors.push_back("Blok " + id +
                                      ": rozhraní makra (Macro IO) se nepíše jako blok – patří "
                                      "do inputs / params / outputs makra.");
        return;
    }
    if (lowerType == "macro") {
        placeMacroCall(build, block);
        return;
    }
    const BlockDef* def = findDefinition(all, block.type);
    if (def == nullptr) {
        build.result.errors.push_back("Neznámý typ bloku \"" + block.type + "\" (" + id + ")." +
                                      similarTypes(all, block.type));
        return;
    }
    if (const std::optional<std::string> problem = profileProblem(build, *def, id)) {
        build.result.errors.push_back(*problem);
        return;
    }
    // The position is only provisional, as PlanLayout::place sets the real one at the end of the
    // build.
    const QvnModule module = build.project.addModule(*def, build.page, {0, 0});
    record(build, module, id);
    if (block.thread) {
        setThread(build, module, block);
    }
    for (const auto& [key, value] : block.attr.value_or(std::map<std::string, std::string>{})) {
        if (ProjectPlan::attributeNames().contains(key)) {
            module.node->setAttribute(value, key);
        } else {
            build.result.warnings.push_back("Atribut " + key + " (" + id + ") se ignoruje.");
        }
    }
    // The pins have to be fitted before any of them is looked up by label, so all names used in
    // the plan are collected beforehand. When a pin is refused, the block itself stays in the
    // project and in ids.
    const PlanBuilder::Names& used = build.usedPins[id];
    if (const auto refused =
            PlanBuilder::adaptPins(build.project, module, *def, used, build.catalog)) {
        build.result.errors.push_back("Blok " + id + " (" + def->type + "): pin \"" + *refused +
                                      "\" by potřeboval víc než 255 pinů jedné skupiny.");
    }
    std::uint64_t* mask = def->type == "8xDI"   ? &build.diMask
                          : def->type == "8xDO" ? &build.doMask
                                                : nullptr;
    if (mask != nullptr) {
        for (const int n : PlanBuilder::numbers(def->type == "8xDI" ? "DI" : "DO", used)) {
            // Pins from 64 up have no bit in the mask, and shifting that far would be undefined.
            if (n < 64) {
                *mask |= std::uint64_t{1} << n;
            }
        }
    }
}

// Runs after all blocks are placed, since the two uses of a pin may come from different blocks.
// Inputs 2 and 3 with output 3 give 0b1100 & 0b1000 = 8, which is reported as DIO3.
void checkBoardPinConflicts(Build& build) {
    const std::uint64_t both = build.diMask & build.doMask;
    if (!build.pinDirections || build.ownOrLogo || both == 0) {
        return;
    }
    std::vector<std::string> pins;
    for (int n = 0; n < 20; ++n) {
        if ((both >> n) & 1) {
            pins.push_back("DIO" + std::to_string(n));
        }
    }
    if (!pins.empty()) {
        build.result.errors.push_back("Piny " + PlanText::joined(pins) +
                                      " jsou zároveň vstup (8xDI) i výstup (8xDO).");
    }
}

const ResolvedPin* pinLabelled(const std::vector<ResolvedPin>& pins, std::string_view label) {
    const auto found = std::find_if(pins.begin(), pins.end(),
                                    [&](const ResolvedPin& pin) { return pin.label == label; });
    return found != pins.end() ? &*found : nullptr;
}

// An index outside the pins writes nothing, so a label the catalog knows but the module has no pin
// for is passed over.
void setPinAttribute(const std::vector<QvnPin>& pins, int index, const std::string& value,
                     std::string_view attribute) {
    if (index >= 0 && static_cast<std::size_t>(index) < pins.size()) {
        pins[static_cast<std::size_t>(index)].node->setAttribute(value, attribute);
    }
}

// Goes through set and inv by label. Keys that are not inputs wait until inv is done and are then
// tried as parameters, so an input wins over a parameter with the same label.
void applySettings(Build& build, const ProjectPlan::Block& block) {
    const auto found = build.ids.find(block.id);
    // The block was refused earlier and its error is already recorded.
    if (found == build.ids.end()) {
        return;
    }
    const QvnModule& module = found->second;
    const ResolvedPins pins = build.catalog.resolvedPins(module, build.profile);
    const std::string named = "Blok " + block.id + " (" + block.type + ")";
    std::vector<std::pair<std::string, const PlanValue*>> waiting;
    for (const auto& [rawKey, value] : block.set.value_or(std::map<std::string, PlanValue>{})) {
        const std::string key = pinAlias(build, block.id, rawKey);
        if (block.type == "LcdConfig" && key == "Addr" && build.profile == "Tarvik ZariZez") {
            continue;
        }
        if (const ResolvedPin* pin = pinLabelled(pins.inputs, key)) {
            setPinAttribute(module.inputPins(), pin->index, value.description(), "VALUE");
        } else {
            // The loop runs over a temporary copy made by value_or, which is gone when waiting is
            // read. The pointer is therefore taken from the plan's own map, under the key before
            // aliasing.
            waiting.emplace_back(key, &block.set->at(rawKey));
        }
    }
    for (const std::string& rawName : block.inv.value_or(std::vector<std::string>{})) {
        const std::string name = pinAlias(build, block.id, rawName);
        // Only inputs are searched, so naming a parameter in inv is an error.
        if (const ResolvedPin* pin = pinLabelled(pins.inputs, name)) {
            setPinAttribute(module.inputPins(), pin->index, "True", "INVERTED");
        } else {
            build.result.errors.push_back(named + " nemá vstup \"" + name +
                                          "\" k negaci. Vstupy: " + PlanText::pinList(pins.inputs) +
                                          ".");
        }
    }
    for (const auto& [key, value] : waiting) {
        if (const ResolvedPin* pin = pinLabelled(pins.params, key)) {
            setPinAttribute(module.paramPins(), pin->index, value->description(), "VALUE");
        } else {
            std::vector<ResolvedPin> all = pins.inputs;
            all.insert(all.end(), pins.params.begin(), pins.params.end());
            build.result.errors.push_back(named + " nemá vstup ani parametr \"" + key +
                                          "\". Má: " + PlanText::pinList(all) + ".");
        }
    }
}

void wire(Build& build) {
    // Module id, parameter or input, and pin index of each target connected in this build. The
    // flag is needed because input 0 and parameter 0 are different pins.
    std::set<std::tuple<std::int64_t, bool, int>> taken;
    for (const ParsedWire& wire : build.wires) {
        const auto source = build.ids.find(wire.source);
        const auto target = build.ids.find(wire.target);
        const bool sourceKnown = source != build.ids.end();
        if (!sourceKnown || target == build.ids.end()) {
            // With both ends missing the source is the one that decides and is named.
            const std::string& missing = sourceKnown ? wire.target : wire.source;
            // A block the caller announced as deferrable is no error: the wire goes back in
            // deferred as two endpoint texts, with the target pin already aliased, to be connected
            // later.
            if (build.deferrable.contains(missing)) {
                build.result.deferred.push_back(
                    {wire.source + "." + wire.sourcePin, wire.target + "." + wire.targetPin});
            } else {
                build.result.errors.push_back(std::string(sourceKnown
                                                              ? "Spoj do neznámého bloku \""
                                                              : "Spoj z neznámého bloku \"") +
                                              missing + "\".");
            }
            continue;
        }
        // The pins are resolved from the module as it stands after adaptPins, so channels added
        // for this plan are found here.
        const ResolvedPins from = build.catalog.resolvedPins(source->second, build.profile);
        const ResolvedPin* out = pinLabelled(from.outputs, wire.sourcePin);
        if (out == nullptr) {
            build.result.errors.push_back("Blok " + wire.source + " (" +
                                          PlanBuilder::typeName(source->second, build.catalog) +
                                          ") nemá výstup \"" + wire.sourcePin +
                                          "\". Výstupy: " + PlanText::pinList(from.outputs) + ".");
            continue;
        }
        const ResolvedPins to = build.catalog.resolvedPins(target->second, build.profile);
        const ResolvedPin* in = pinLabelled(to.inputs, wire.targetPin);
        const bool parameter = in == nullptr;
        if (parameter) {
            in = pinLabelled(to.params, wire.targetPin);
        }
        if (in == nullptr) {
            std::vector<ResolvedPin> all = to.inputs;
            all.insert(all.end(), to.params.begin(), to.params.end());
            build.result.errors.push_back("Blok " + wire.target + " (" +
                                          PlanBuilder::typeName(target->second, build.catalog) +
                                          ") nemá vstup \"" + wire.targetPin +
                                          "\". Vstupy: " + PlanText::pinList(all) + ".");
            continue;
        }
        // The first wire to a pin is kept and each further one becomes an error. Two wires to the
        // same input insert the same key, and the second insertion fails.
        if (!taken.emplace(target->second.id(), parameter, in->index).second) {
            build.result.errors.push_back(
                "Do vstupu " + wire.target + "." + wire.targetPin +
                " vede víc spojů – každý vstup může mít jen jeden zdroj (použij Or / ISwitch).");
            continue;
        }
        build.project.addConnection({source->second.id(), PinRef::Side::output, out->index},
                                    {target->second.id(),
                                     parameter ? PinRef::Side::parameter : PinRef::Side::input,
                                     in->index});
    }
}

// Leaves the page alone when the caller does not want directions, the profile is an own one or
// LOGO!, no board pin is named, or the plan brings its own direction command.
void addPinDirectionBlock(Build& build, const std::vector<ProjectPlan::Block>& blocks) {
    if (!build.pinDirections || build.ownOrLogo || (build.diMask == 0 && build.doMask == 0) ||
        PlanBuilder::hasPinDirectionCommand(blocks)) {
        return;
    }
    const BlockDef* def = build.catalog.blockOfType("SystemCmd");
    if (def == nullptr) {
        return;
    }
    const QvnModule module = build.project.addModule(*def, build.page, {0, 0});
    const std::vector<QvnPin> inputs = module.inputPins();
    if (inputs.size() >= 2) {
        inputs[1].node->setAttribute("770", "VALUE");
        inputs[1].node->setAttribute("0x", "DISPLAY_FORMAT");
    }
    // Inputs 0 and 17 with output 5 give 0x20001 | 0x50 = 0x20051, whose low 16 bits are 0x51,
    // written as 81. The part from 0x70 lies wholly in the low word, so the second parameter needs
    // only diMask >> 16, here 2.
    const std::uint64_t tris = (build.diMask | (~build.doMask & 0x70)) & 0xFFFF;
    const std::vector<QvnPin> params = module.paramPins();
    if (params.size() >= 2) {
        params[0].node->setAttribute(std::to_string(tris), "VALUE");
        params[1].node->setAttribute(std::to_string(build.diMask >> 16), "VALUE");
    }
    build.ids.emplace(pinDirectionKey, module);
    build.result.moduleIDs[pinDirectionKey] = module.id();
    build.result.warnings.push_back(
        "Přidán SystemCmd 0x302 (směr pinů, Tris = " + std::to_string(tris) + ").");
}

} // namespace

bool PlanBuilder::isOwnOrLogo(std::string_view canonicalProfile) {
    return BlockAvailability::ownFirmwareProfiles().contains(canonicalProfile) ||
           canonicalProfile == logoProfile;
}

std::optional<std::pair<std::string, std::string>>
PlanBuilder::splitEndpoint(std::string_view text) {
    // The last dot separates the pin, so "Main.T1.Q" means block "Main.T1" and pin "Q". Blanks
    // around both parts are dropped, and a part that is then empty makes the whole end invalid.
    const std::size_t dot = text.rfind('.');
    if (dot == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view block = PlanText::trimmedBlanks(text.substr(0, dot));
    const std::string_view pin = PlanText::trimmedBlanks(text.substr(dot + 1));
    if (block.empty() || pin.empty()) {
        return std::nullopt;
    }
    return std::pair{std::string(block), std::string(pin)};
}

// Falls back to the module's own name when the catalog has no block for its guid, so a message can
// still say something.
std::string PlanBuilder::typeName(const QvnModule& module, const BlockCatalog& catalog) {
    if (const BlockDef* def = catalog.block(module.guid())) {
        return def->type;
    }
    return module.name();
}

PlanBuilder::Result PlanBuilder::buildPage(const ProjectPlan& plan, QvnProject& project,
                                           std::string_view page, const BlockCatalog& catalog,
                                           const Known& known, const Names& deferrable,
                                           bool pinDirections) {
    return build(plan.blocks, plan.wires, project, page, catalog, known, deferrable, pinDirections);
}

PlanBuilder::Result PlanBuilder::build(const std::vector<ProjectPlan::Block>& blocks,
                                       const std::vector<std::vector<std::string>>& wires,
                                       QvnProject& project, std::string_view page,
                                       const BlockCatalog& catalog, const Known& known,
                                       const Names& deferrable, bool pinDirections) {
    Build build(project, page, catalog, deferrable, pinDirections);
    build.result.page = build.page;
    // Wires can start or end at these blocks as if the plan had created them.
    build.ids = known;
    // The page has to exist before the first block is added to it.
    ensurePage(build);
    // Canonical form first: the profile checks, thread names and pin resolution below all use this
    // text.
    build.profile =
        PlcProfiles::shared().canonicalName(project.root()->attribute("PROFILE").value_or(""));
    build.ownOrLogo = isOwnOrLogo(build.profile);
    build.logo = build.profile == logoProfile;
    build.threads = threadNames(build.profile);
    for (const ProjectPlan::Block& block : blocks) {
        // When an id is repeated, the first type stays, matching placeBlock, which keeps the first
        // block.
        build.types.emplace(block.id, block.type);
    }
    // Wires and settings first name the pins, so that each block is fitted to them as it is
    // created; settings and wires then find every pin they name.
    parseWires(build, wires);
    noteSettingNames(build, blocks);
    const std::vector<BlockDef> all = catalog.allBlocks();
    for (const ProjectPlan::Block& block : blocks) {
        placeBlock(build, all, block);
    }
    checkBoardPinConflicts(build);
    for (const ProjectPlan::Block& block : blocks) {
        applySettings(build, block);
    }
    wire(build);
    addPinDirectionBlock(build, blocks);
    // All parsed wires count for the layout, also deferred and failed ones. A source that was not
    // built has column 0, so its target still moves to column 1 instead of standing with the true
    // sources.
    std::vector<std::pair<std::string, std::string>> wireEnds;
    for (const ParsedWire& parsed : build.wires) {
        wireEnds.emplace_back(parsed.source, parsed.target);
    }
    // ids holds the known blocks too, so they receive new positions along with the planned ones.
    PlanLayout::place(build.ids, wireEnds);
    return build.result;
}

PlanBuilder::Result PlanBuilder::replacePage(const ProjectPlan& plan, QvnProject& project,
                                             std::string_view page, const BlockCatalog& catalog) {
    // Clearing comes before the build, so that the old blocks neither hold names the new ones want
    // nor remain beside them.
    const PlanPagePlaces places = PlanPagePlaces::clear(project, page);
    const Result result = build(plan.blocks, plan.wires, project, page, catalog);
    // Comes after the build because its layout writes X and Y for every block and would overwrite
    // a position set earlier. moduleIDs lists only blocks created by this build.
    for (const auto& [id, moduleID] : result.moduleIDs) {
        if (const std::optional<QvnModule> module = project.module(moduleID)) {
            places.place(*module);
        }
    }
    return result;
}

} // namespace tarvik
