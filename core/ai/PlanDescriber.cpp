/*
 * Turns blocks and wires of a project into plans, either one flat plan for a page or a set with
 * every macro and ordinary page. Both ways first give each block a plan id that is unique by name
 * or gets its module ID added, then describe the blocks in drawing order, and then the wires whose
 * ends both have such an id. PlanBlockDescription supplies the text of single blocks and wires;
 * the code here decides which of them belong to which page. The ids have to be complete before the
 * wires are described, because a wire names both of its blocks by them.
 */
#include "ai/PlanDescriber.h"

#include "ai/PlanBlockDescription.h"

#include <charconv>
#include <cmath>
#include <map>
#include <set>

namespace tarvik::PlanDescriber {

namespace {

// An empty attribute counts as a missing one, so the plan carries no empty name or explanation.
std::optional<std::string> nonEmptyAttribute(const QvnProject& project, const char* name) {
    std::optional<std::string> value = project.root()->attribute(name);
    return value && !value->empty() ? value : std::nullopt;
}

} // namespace

// std::from_chars takes neither a leading "+" nor a "0x" prefix, so both are cut off by hand and
// the sign is put back at the end: "-0x1F" gives -31.
std::optional<double> finiteNumber(std::string_view text) {
    std::string_view digits = text;
    bool negative = false;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    auto format = std::chars_format::general;
    // More than two characters are required, so a bare "0x" stays whole, is read as 0 up to the
    // "x" and is then refused for the text left over.
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        digits.remove_prefix(2);
        format = std::chars_format::hex;
    }
    // A sign is allowed only at the very front. Without this check from_chars would accept the
    // minus in "+-5" or "0x-5".
    if (digits.empty() || digits.front() == '+' || digits.front() == '-') {
        return std::nullopt;
    }
    double value = 0;
    const auto [end, error] =
        std::from_chars(digits.data(), digits.data() + digits.size(), value, format);
    // Three ways to fail: no number or one out of range such as "1e400", text left after the
    // number as in "5 s", and "inf" or "nan", which from_chars reads without an error.
    if (error != std::errc() || end != digits.data() + digits.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

ProjectPlan describe(const std::optional<std::string>& page, QvnProject& project,
                     const BlockCatalog& catalog) {
    const PlanBlockDescription description(project, catalog);
    std::vector<XmlNodePtr> nodes;
    for (const QvnModule& module : project.modules()) {
        const std::string on = module.page();
        const BlockDef* def = catalog.block(module.guid());
        // A block with an unknown GUID stays in the list and takes an id, though describe() gives
        // no plan block for it.
        if (!on.starts_with('*') && (!page || on == *page) &&
            (def == nullptr || def->type != "Macro")) {
            nodes.push_back(module.node);
        }
    }
    // Sorting comes before the ids are given, so among blocks of the same name the first in order
    // keeps the plain one.
    XmlNode::sortByOrder(nodes);

    std::map<std::int64_t, std::string> ids;
    std::set<std::string, std::less<>> taken;
    std::map<std::int64_t, QvnModule> candidates;
    for (const XmlNodePtr& node : nodes) {
        const QvnModule module{node};
        std::string id = PlanBlockDescription::baseID(module);
        // Two blocks named "Timer" with IDs 4 and 9, in that order, become "Timer" and "Timer_9".
        if (taken.contains(id)) {
            id += "_" + std::to_string(module.id());
        }
        taken.insert(id);
        ids[module.id()] = id;
        candidates.emplace(module.id(), module);
    }

    ProjectPlan plan;
    for (const XmlNodePtr& node : nodes) {
        const QvnModule module{node};
        if (auto block = description.describe(module, ids[module.id()], true)) {
            plan.blocks.push_back(std::move(*block));
        }
    }
    // Both ends must be among the chosen blocks. With a page given, this leaves out wires to other
    // pages; without one, wires between ordinary pages are kept.
    const auto describeWires = [&](const std::vector<QvnConnection>& wires, bool parameter) {
        for (const QvnConnection& wire : wires) {
            const auto source = candidates.find(wire.outModuleID().value_or(0));
            const auto target = candidates.find(wire.inModuleID().value_or(0));
            if (source == candidates.end() || target == candidates.end()) {
                continue;
            }
            if (auto ends = description.wire(wire, parameter, source->second, target->second,
                                             ids[source->first], ids[target->first])) {
                plan.wires.push_back(std::move(*ends));
            }
        }
    };
    describeWires(description.inputWires(), false);
    describeWires(description.paramWires(), true);
    plan.name = nonEmptyAttribute(project, "NAME");
    plan.explanation = nonEmptyAttribute(project, "DESCRIPTION");
    return plan;
}

ProjectPlanSet describeProject(QvnProject& project, const BlockCatalog& catalog) {
    const PlanBlockDescription description(project, catalog);
    std::vector<QvnModule> modules = project.modules();
    // Going by ID makes the ids independent of the order of modules in the project: the lowest ID
    // keeps the plain name.
    std::stable_sort(modules.begin(), modules.end(),
                     [](const QvnModule& a, const QvnModule& b) { return a.id() < b.id(); });
    std::map<std::int64_t, std::string> ids;
    std::set<std::string, std::less<>> taken;
    std::map<std::int64_t, QvnModule> byID;
    for (const QvnModule& module : modules) {
        std::string id = PlanBlockDescription::baseID(module);
        // "in", "par" and "out" are kept free for the interface blocks of macros, so an ordinary
        // block named "in" with ID 7 becomes "in_7".
        if (taken.contains(id) || id == "in" || id == "par" || id == "out") {
            id += "_" + std::to_string(module.id());
        }
        taken.insert(id);
        ids[module.id()] = id;
        byID.try_emplace(module.id(), module);
    }

    // One page's blocks and the wires into them; on a macro page (`macro`) the interface
    // blocks are wire ends only.
    const auto content = [&](const std::string& caption, bool macro,
                             const std::map<std::int64_t, std::string>& pageIDs,
                             const std::set<std::int64_t>& interface,
                             std::vector<ProjectPlan::Block>& blocks,
                             std::vector<std::vector<std::string>>& wires) {
        std::vector<XmlNodePtr> nodes;
        std::set<std::int64_t> given;
        for (const QvnModule& module : project.modules()) {
            // Interface blocks are passed over here, so they become no plan blocks and are not in
            // `given`; their pins reach the plan through macroPins instead.
            if (module.page() == caption && !interface.contains(module.id())) {
                nodes.push_back(module.node);
                given.insert(module.id());
            }
        }
        XmlNode::sortByOrder(nodes);
        for (const XmlNodePtr& node : nodes) {
            const QvnModule module{node};
            // Threads are described on ordinary pages only; blocks inside a macro are described
            // without one.
            if (auto block = description.describe(module, pageIDs.at(module.id()), !macro)) {
                blocks.push_back(std::move(*block));
            }
        }
        const auto describeWires = [&](const std::vector<QvnConnection>& list, bool parameter) {
            for (const QvnConnection& wire : list) {
                const std::int64_t targetID = wire.inModuleID().value_or(0);
                const std::int64_t sourceID = wire.outModuleID().value_or(0);
                const auto source = byID.find(sourceID);
                const auto target = byID.find(targetID);
                // A wire is listed on the page of its target, so a wire between two pages appears
                // once. On a macro page an interface block may be the target too, which keeps the
                // wires that lead to the macro's outputs.
                if (source == byID.end() || target == byID.end() ||
                    !(given.contains(targetID) || (macro && interface.contains(targetID)))) {
                    continue;
                }
                const std::string from = source->second.page();
                // Inside a macro the source must lie on the same macro page. On an ordinary page
                // it may lie on any other ordinary page, but not in a macro.
                if (macro ? from != caption : from.starts_with('*')) {
                    continue;
                }
                const auto sourceName = pageIDs.find(sourceID);
                const auto targetName = pageIDs.find(targetID);
                if (sourceName == pageIDs.end() || targetName == pageIDs.end()) {
                    continue;
                }
                if (auto ends = description.wire(wire, parameter, source->second, target->second,
                                                 sourceName->second, targetName->second)) {
                    wires.push_back(std::move(*ends));
                }
            }
        };
        describeWires(description.inputWires(), false);
        describeWires(description.paramWires(), true);
    };

    ProjectPlanSet plan;
    std::vector<ProjectPlanSet::Macro> macros;
    for (const std::string& name : project.macroNames()) {
        const std::string caption = "*" + name;
        // A copy for each macro, because the same keys "in", "out" and "par" stand for different
        // blocks in each one.
        std::map<std::int64_t, std::string> macroIDs = ids;
        std::set<std::int64_t> interface;
        for (const QvnModule& module : project.modules()) {
            if (module.page() != caption || !module.hasBlockType("Macro IO", catalog)) {
                continue;
            }
            const std::int64_t kind = module.node->intAttribute("KIND").value_or(0);
            // A missing KIND counts as 0 and so as "in". A block of any other kind keeps its own
            // id and is described like an ordinary block.
            const char* key = kind == 0 ? "in" : kind == 1 ? "out" : kind == 2 ? "par" : nullptr;
            if (key != nullptr) {
                macroIDs[module.id()] = key;
                interface.insert(module.id());
            }
        }
        ProjectPlanSet::Macro macro{name, {}, {}, {}, {}, {}};
        content(caption, true, macroIDs, interface, macro.blocks, macro.wires);
        const MacroInterface pins = project.macroPins(name, catalog);
        // An empty list becomes none, so the plan tells a macro without such pins by the absent
        // list.
        const auto planPins = [](const std::vector<MacroPin>& list)
            -> std::optional<std::vector<ProjectPlanSet::Pin>> {
            if (list.empty()) {
                return std::nullopt;
            }
            std::vector<ProjectPlanSet::Pin> result;
            for (const MacroPin& pin : list) {
                result.push_back({pin.name, ProjectPlanSet::typeName(pin.type)});
            }
            return result;
        };
        macro.inputs = planPins(pins.inputs);
        macro.params = planPins(pins.params);
        macro.outputs = planPins(pins.outputs);
        macros.push_back(std::move(macro));
    }
    for (const QvnPage& page : project.pages()) {
        if (page.isMacro()) {
            continue;
        }
        ProjectPlanSet::Page entry{page.caption(), {}, {}};
        // Gets the ids of the whole project, not only those of this page, since the source of a
        // wire may stand on another page.
        content(entry.name, false, ids, {}, entry.blocks, entry.wires);
        plan.pages.push_back(std::move(entry));
    }
    // A project without macros leaves plan.macros unset instead of giving it an empty list.
    if (!macros.empty()) {
        plan.macros = std::move(macros);
    }
    plan.name = nonEmptyAttribute(project, "NAME");
    plan.explanation = nonEmptyAttribute(project, "DESCRIPTION");
    return plan;
}

} // namespace tarvik::PlanDescriber
