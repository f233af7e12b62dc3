/*
 * Applies a plan for a whole project: it checks names, removes pages, rebuilds the planned macros
 * and pages, and then draws the wires that cross between pages. An Application object carries the
 * project, the collected messages, the rebuilt blocks and the pending wires through the steps. The
 * order matters: crossing wires are noted while the old blocks still exist, and are drawn again
 * only once the planned pages are built. Name errors return before the project changes, while
 * later ones are gathered in the result next to the work already done.
 */
#include "ai/PlanBuilder.h"
#include "ai/PlanPagePlaces.h"

#include "catalog/BlockCatalog.h"
#include "catalog/PlcProfiles.h"
#include "project/QvnProject.h"

#include <algorithm>

namespace tarvik {

namespace {

using Wires = std::vector<std::vector<std::string>>;

/// A wire between a rebuilt page and an untouched one, by block names and pin labels.
struct Kept {
    // Names are stored instead of ids because the blocks on the planned side are replaced. The
    // wire can return only if the new block carries the old name as its plan id or NAME.
    std::string from, out, to, input;
};

// The project and catalog are held by reference and edited in place. deferred collects wires the
// page builds could not finish, and blocks maps plan ids to blocks of ordinary pages, never of
// macros.
struct Application {
    QvnProject& project;
    const BlockCatalog& catalog;
    std::string profile;
    PlanBuilder::ProjectResult result;
    Wires deferred;
    std::map<std::string, QvnModule, std::less<>> blocks;
    std::vector<Kept> kept;
};

// insert reports false for a name already seen, and the search stops there, so the caller gets one
// message however many names repeat.
template <class Item> bool hasRepeatedName(const std::vector<Item>& items) {
    std::set<std::string, std::less<>> seen;
    return std::any_of(items.begin(), items.end(),
                       [&](const Item& item) { return !seen.insert(item.name).second; });
}

// Macro pages are stored under "*" plus the name, so a page called "*A" would collide with macro
// A. A star is therefore refused anywhere in a macro name, but only at the start of a page name:
// "A*B" passes as a page. An absent macro list counts as empty.
std::vector<std::string> nameErrors(const ProjectPlanSet& plan) {
    std::vector<std::string> errors;
    const std::vector<ProjectPlanSet::Macro> macros =
        plan.macros.value_or(std::vector<ProjectPlanSet::Macro>{});
    if (hasRepeatedName(macros)) {
        errors.push_back("Makro je v plánu dvakrát.");
    }
    for (const ProjectPlanSet::Macro& macro : macros) {
        if (macro.name.empty() || macro.name.find('*') != std::string::npos) {
            errors.push_back("Neplatný název makra \"" + macro.name + "\".");
        }
    }
    if (hasRepeatedName(plan.pages)) {
        errors.push_back("List je v plánu dvakrát.");
    }
    for (const ProjectPlanSet::Page& page : plan.pages) {
        if (page.name.empty() || page.name.starts_with('*')) {
            errors.push_back("Neplatný název listu \"" + page.name +
                             "\" (hvězdička na začátku patří jen makrům, ty jdou do \"macros\").");
        }
    }
    return errors;
}

bool hasPage(QvnProject& project, std::string_view caption) {
    const std::vector<QvnPage> pages = project.pages();
    return std::any_of(pages.begin(), pages.end(),
                       [&](const QvnPage& page) { return page.caption() == caption; });
}

void emptyProject(QvnProject& project, const ProjectPlanSet& plan) {
    for (const QvnPage& page : project.pages()) {
        project.removePage(page.caption());
    }
    // The modules are listed again after the pages are gone, so this takes whatever blocks remain.
    for (const QvnModule& module : project.modules()) {
        project.removeModule(module.id());
    }
    if (plan.explanation && !plan.explanation->empty()) {
        project.root()->setAttribute(*plan.explanation, "DESCRIPTION");
    }
}

void removePages(Application& app, const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        // An ordinary page wins over a macro of the same name: with both "A" and "*A" present,
        // removing "A" takes the page. If neither exists, the plan only earns a warning.
        const std::string caption = hasPage(app.project, name) ? name : "*" + name;
        if (!hasPage(app.project, caption)) {
            app.result.warnings.push_back("List \"" + name + "\" k odebrání v projektu není.");
            continue;
        }
        app.project.removePage(caption);
    }
}

/// Wires with exactly one end on a page the plan rebuilds, remembered before the rebuild
/// removes the old blocks with their wires.
void rememberCrossingWires(Application& app, const std::set<std::string, std::less<>>& planned) {
    std::map<std::int64_t, QvnModule> byID;
    for (const QvnModule& module : app.project.modules()) {
        byID.emplace(module.id(), module);
    }
    const auto keep = [&](const QvnConnection& wire, bool parameter) {
        const auto source = byID.find(wire.outModuleID().value_or(0));
        const auto target = byID.find(wire.inModuleID().value_or(0));
        // Equal answers mean both ends are planned, where the plan supplies the wires, or neither
        // is, where nothing gets removed. Only a mixed pair is kept. A wire whose end block cannot
        // be found is ignored.
        if (source == byID.end() || target == byID.end() ||
            planned.contains(source->second.page()) == planned.contains(target->second.page())) {
            return;
        }
        const ResolvedPins from = app.catalog.resolvedPins(source->second, app.profile);
        const ResolvedPins to = app.catalog.resolvedPins(target->second, app.profile);
        // Pins are matched by their index field, not by their position in the list. The returned
        // pointer refers into from or to, so it must not outlive this call.
        const auto pinAt = [](const std::vector<ResolvedPin>& pins, std::int64_t index) {
            const auto found = std::find_if(pins.begin(), pins.end(), [&](const ResolvedPin& pin) {
                return pin.index == index;
            });
            return found != pins.end() ? &*found : nullptr;
        };
        const ResolvedPin* out = pinAt(from.outputs, wire.outPinID().value_or(0));
        // Parameters and inputs are numbered in separate lists, so the same pin id means a
        // different pin depending on which kind of wire is read.
        const ResolvedPin* in =
            pinAt(parameter ? to.params : to.inputs, wire.inPinID().value_or(0));
        if (out != nullptr && in != nullptr) {
            app.kept.push_back(
                {source->second.name(), out->label, target->second.name(), in->label});
        }
    };
    for (const QvnConnection& wire : app.project.inputConnections()) {
        keep(wire, false);
    }
    for (const QvnConnection& wire : app.project.paramConnections()) {
        keep(wire, true);
    }
}

void buildPageStep(Application& app, const std::string& caption,
                   const std::vector<ProjectPlan::Block>& blocks, const Wires& wires,
                   const PlanBuilder::Known& interface, const PlanBuilder::Names& deferrable) {
    // A macro's interface blocks are already on its page when this step starts. Without their ids
    // in the keep set, clear would delete them before the body is wired to them.
    std::set<std::int64_t> interfaceIDs;
    for (const auto& entry : interface) {
        interfaceIDs.insert(entry.second.id());
    }
    const PlanPagePlaces places = PlanPagePlaces::clear(app.project, caption, interfaceIDs);
    const bool macro = caption.starts_with('*');
    const PlanBuilder::Result built = PlanBuilder::build(blocks, wires, app.project, caption,
                                                         app.catalog, interface, deferrable, false);
    const std::string prefix =
        macro ? "Makro " + caption.substr(1) + ": " : "List " + caption + ": ";
    for (const std::string& error : built.errors) {
        app.result.errors.push_back(prefix + error);
    }
    app.result.warnings.insert(app.result.warnings.end(), built.warnings.begin(),
                               built.warnings.end());
    // These wires name a block that may be on a page not built yet, so they wait until the last
    // page is done.
    app.deferred.insert(app.deferred.end(), built.deferred.begin(), built.deferred.end());
    for (const auto& [id, moduleID] : built.moduleIDs) {
        const std::optional<QvnModule> module = app.project.module(moduleID);
        if (!module) {
            continue;
        }
        // Blocks inside a macro stay out of app.blocks, so a wire between ordinary pages cannot
        // reach into a macro through its plan id.
        if (macro) {
            module->node->setAttribute(std::string("0"), "THREAD_ID");
        } else {
            // If two pages use the same plan id, the later page's block takes over the entry, and
            // deferred wires go to that one.
            app.blocks.insert_or_assign(id, *module);
        }
        // Placing comes after the build because a new block's X is shifted from the value the
        // build gave it.
        places.place(*module);
    }
    app.result.pages.push_back(caption);
}

/// A block of the plan's pages by its plan id, else an ordinary page's block by NAME.
std::optional<QvnModule> lookUp(Application& app, std::string_view reference) {
    // The plan id is tried first, so a rebuilt block with id "B1" wins over an untouched block
    // whose NAME is "B1".
    if (const auto found = app.blocks.find(reference); found != app.blocks.end()) {
        return found->second;
    }
    for (const QvnModule& module : app.project.modules()) {
        if (module.name() == reference && !module.page().starts_with('*')) {
            return module;
        }
    }
    return std::nullopt;
}

void drawDeferredWires(Application& app) {
    for (const std::vector<std::string>& wire : app.deferred) {
        // The size is checked before indexing. A wire without two readable endpoints is passed
        // over without a message.
        const auto source = wire.size() == 2 ? PlanBuilder::splitEndpoint(wire[0]) : std::nullopt;
        const auto target = wire.size() == 2 ? PlanBuilder::splitEndpoint(wire[1]) : std::nullopt;
        if (!source || !target) {
            continue;
        }
        const std::optional<QvnModule> from = lookUp(app, source->first);
        if (!from) {
            app.result.errors.push_back("Spoj z neznámého bloku \"" + source->first + "\".");
            continue;
        }
        const std::optional<QvnModule> to = lookUp(app, target->first);
        if (!to) {
            app.result.errors.push_back("Spoj do neznámého bloku \"" + target->first + "\".");
            continue;
        }
        // connect returns a message on failure and nothing on success, so one bad wire adds an
        // error and the loop goes on.
        if (const auto problem =
                PlanBuilder::connect(app.project, *from, source->second, *to, target->second,
                                     app.profile, app.catalog, false)) {
            app.result.errors.push_back(*problem);
        }
    }
}

// A lost wire is a warning here, not an error, because the plan did not ask for it. connect's own
// reason is dropped in favour of a text naming both ends.
void restoreKeptWires(Application& app) {
    for (const Kept& wire : app.kept) {
        const std::string text =
            "Spoj " + wire.from + "." + wire.out + " → " + wire.to + "." + wire.input + " zanikl";
        const std::optional<QvnModule> from = lookUp(app, wire.from);
        const std::optional<QvnModule> to = lookUp(app, wire.to);
        if (!from || !to) {
            app.result.warnings.push_back(text + " (blok už není).");
            continue;
        }
        if (PlanBuilder::connect(app.project, *from, wire.out, *to, wire.input, app.profile,
                                 app.catalog, false)) {
            app.result.warnings.push_back(text + ".");
        }
    }
}

} // namespace

PlanBuilder::ProjectResult PlanBuilder::applyProjectPlan(const ProjectPlanSet& plan,
                                                         QvnProject& project, bool newProject,
                                                         const BlockCatalog& catalog) {
    Application app{
        project,
        catalog,
        PlcProfiles::shared().canonicalName(project.root()->attribute("PROFILE").value_or("")),
        {},
        {},
        {},
        {}};
    const std::vector<ProjectPlanSet::Macro> macros =
        plan.macros.value_or(std::vector<ProjectPlanSet::Macro>{});
    // A plan with a removal list passes even when that list is empty; only a plan with no pages,
    // no macros and no list is refused.
    if (plan.pages.empty() && macros.empty() && !plan.remove) {
        app.result.errors.push_back("Plán projektu nemá žádný list ani makro.");
        return app.result;
    }
    if (std::vector<std::string> errors = nameErrors(plan); !errors.empty()) {
        app.result.errors = std::move(errors);
        return app.result;
    }
    // From here on the project changes; every later problem is collected and the rest goes on.
    if (newProject) {
        emptyProject(project, plan);
    }
    // Removal comes before any page is built, so a name that is both removed and planned ends up
    // rebuilt rather than missing.
    removePages(app, plan.remove.value_or(std::vector<std::string>{}));

    std::set<std::string, std::less<>> planned;
    for (const ProjectPlanSet::Page& page : plan.pages) {
        planned.insert(page.name);
    }
    for (const ProjectPlanSet::Macro& macro : macros) {
        planned.insert("*" + macro.name);
    }
    rememberCrossingWires(app, planned);

    // Every macro's page and interface is made before the first body is built, so a body can be
    // built while the later macros already have their pages. Entry i belongs to macros[i], which
    // the build loop relies on.
    std::vector<Known> interfaces;
    for (const ProjectPlanSet::Macro& macro : macros) {
        const std::string caption = "*" + macro.name;
        if (!hasPage(project, caption)) {
            project.addPage(caption);
        }
        interfaces.push_back(buildMacroInterface(project, catalog, caption, macro));
    }
    // Names that a wire on an ordinary page may use although the block is elsewhere: plan ids from
    // all planned pages, and block names from pages the plan leaves alone. Old blocks on planned
    // pages are left out because they are about to be replaced.
    Names deferrable;
    for (const ProjectPlanSet::Page& page : plan.pages) {
        for (const ProjectPlan::Block& block : page.blocks) {
            deferrable.insert(block.id);
        }
    }
    for (const QvnModule& module : project.modules()) {
        if (!planned.contains(module.page())) {
            deferrable.insert(module.name());
        }
    }
    for (std::size_t i = 0; i < macros.size(); ++i) {
        // Macros get an empty deferrable set: their wires are not allowed to wait for blocks on
        // other pages.
        buildPageStep(app, "*" + macros[i].name, macros[i].blocks, macros[i].wires, interfaces[i],
                      {});
        // Runs after each macro's body and before the ordinary pages, so those are built against
        // the updated macros.
        project.updateMacroBlocks(macros[i].name, catalog);
    }
    for (const ProjectPlanSet::Page& page : plan.pages) {
        buildPageStep(app, page.name, page.blocks, page.wires, {}, deferrable);
    }
    // Both steps look blocks up across the project and therefore need all planned pages finished.
    // The plan's own wires are drawn first, the remembered ones after them.
    drawDeferredWires(app);
    restoreKeptWires(app);
    if (!isOwnOrLogo(app.profile)) {
        applyBoardPinDirections(
            project, plan.pages.empty() ? std::nullopt : std::optional(plan.pages.front().name),
            catalog, app.result);
    }
    // A new project whose plan only lists removals has no page left at this point, so it gets one.
    if (newProject && project.pages().empty()) {
        project.addPage();
    }
    return app.result;
}

} // namespace tarvik
