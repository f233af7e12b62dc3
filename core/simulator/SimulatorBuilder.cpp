/*
 * Turns a project into a simulator that is ready to step. The project is first copied with its
 * templates turned into macros; then a collector indexes blocks and wires and walks the top-level
 * pages, making one module per block. Each macro instance is expanded by walking the macro's page
 * again: the sources of its pins go in with the scope, and the sources of its outputs come back.
 * Wires thus run straight through macro borders to the block that really drives them. The modules
 * must be sorted by order key before the simulator is constructed, because it takes the list order
 * as the execution order.
 */
#include "simulator/SimulatorBuilder.h"

#include "catalog/BlockCatalog.h"
#include "catalog/PlcProfiles.h"
#include "macros/BuiltinMacros.h"
#include "project/QvnProject.h"

#include <algorithm>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tarvik {

namespace {

/// A project block with its catalog type, looked up once.
struct Block {
    QvnModule module;
    /// The definition's type; "?" when the catalog does not know the block.
    std::string type;
    std::int64_t id = 0;
    std::int64_t order = 0;
    std::string page;
};

/// The wire into pin `pin` (parameter side when `param` is 1) of block `block`.
using WireKey = std::tuple<std::int64_t, std::int64_t, int>;
using WireEnd = std::pair<std::int64_t, std::int64_t>;

/// What collecting one page needs from the instance it expands.
struct PageScope {
    // What feeds each input pin of the instance, by pin position, already resolved on the page
    // where the instance stands. Empty at top level.
    std::vector<SimSource> inputs;
    std::vector<SimSource> params;
    // Order and id of every enclosing instance, outermost first; empty at top level. It leads the
    // order key of each block inside.
    std::vector<std::int64_t> keyPrefix;
    // The thread of the outermost instance, which blocks inside a macro use in place of their own
    // THREAD_ID.
    std::int64_t inheritedThread = 0;
    bool topLevel = false;
};

/// The tables of one page while it is collected.
struct PageState {
    // Held by reference, so the scope must outlive the page; collectPage keeps both alive for the
    // whole walk.
    const PageScope& scope;
    // From a block's project id to its module id. The two are equal at top level and differ inside
    // a macro, where each expansion hands out new ids.
    std::unordered_map<std::int64_t, std::int64_t> ids;
    // Output sources of the instances already expanded, by instance id. Without it, two wires from
    // one instance would create its modules twice.
    std::map<std::int64_t, std::vector<SimSource>> expanded;
    // Instances whose expansion has begun. Entries are not removed: a finished instance is
    // answered from the table above, and one met again before that is part of a loop.
    std::set<std::int64_t> expanding;
};

SimSource zeroSource(PinDataType type) {
    return SimValue::zero(type);
}

/// TYPE of a macro output pin: "I" int, "L" long, "F" float, anything else bool.
PinDataType macroOutputType(const QvnPin& pin) {
    const std::string type = pin.node->attribute("TYPE").value_or("");
    return type == "I"   ? PinDataType::integer
           : type == "L" ? PinDataType::longInt
           : type == "F" ? PinDataType::floating
                         : PinDataType::boolean;
}

/// Turns the project's blocks, wires and macros into modules (execution order not yet set).
class ModuleCollector {
public:
    ModuleCollector(QvnProject& project, const BlockCatalog& catalog, const PlcProfiles& profiles,
                    std::string profile)
        : m_catalog(catalog), m_profiles(profiles), m_profile(std::move(profile)) {
        for (QvnModule& module : project.modules()) {
            // A block the catalog does not know is kept under the type "?" and still becomes a
            // module, so wires from it have something to point at.
            const BlockDef* def = catalog.block(module.guid());
            Block block{module, def != nullptr ? def->type : "?", module.id(),
                        module.node->intAttribute("ORDER").value_or(0), module.page()};
            // The size is read before the block is appended, so it is the block's own index. Of
            // equal ids the first block keeps the entry.
            m_byID.try_emplace(block.id, m_blocks.size());
            m_blocks.push_back(std::move(block));
        }
        const auto indexWires = [&](const std::vector<QvnConnection>& wires, int side) {
            for (const QvnConnection& wire : wires) {
                // A pin has one driver, so a later wire into the same pin replaces the earlier
                // one. Missing ids and pin numbers count as 0.
                m_wires[{wire.inModuleID().value_or(0), wire.inPinID().value_or(0), side}] = {
                    wire.outModuleID().value_or(0), wire.outPinID().value_or(0)};
            }
        };
        // The side number keeps input pin 0 and parameter pin 0 of one block apart in the shared
        // table.
        indexWires(project.inputConnections(), 0);
        indexWires(project.paramConnections(), 1);
    }

    std::vector<std::unique_ptr<SimModule>> collectTopLevel() {
        PageScope top;
        top.topLevel = true;
        // Pages whose name starts with "*" hold macro bodies. They are left out here and walked
        // only when an instance is expanded, so a macro nobody placed adds no modules.
        collectPage([](const std::string& page) { return page.empty() || page.front() != '*'; },
                    top);
        // The list is moved out, so a collector can be used for one collection only.
        return std::move(m_modules);
    }

private:
    template <typename Filter>
    std::vector<SimSource> collectPage(const Filter& onPage, const PageScope& scope) {
        // Pointers into m_blocks stay valid because the list no longer grows once the constructor
        // has finished.
        std::vector<const Block*> blocks;
        for (const Block& block : m_blocks) {
            if (onPage(block.page)) {
                blocks.push_back(&block);
            }
        }
        PageState page{scope, {}, {}, {}};
        // All ids are given before the first module is built, since a wire may come from a block
        // further down the page.
        for (const Block* block : blocks) {
            if (block->type != "Macro" && block->type != "Macro IO") {
                // Fresh ids keep the copies of a macro apart: a macro of three plain blocks placed
                // twice gets -1 to -3 and then -4 to -6. Macros and their terminals need none
                // here, as wires are followed through them.
                page.ids[block->id] = scope.topLevel ? block->id : m_nextNegativeID--;
            }
        }
        for (const Block* block : blocks) {
            if (block->type == "Macro") {
                // An instance is expanded even when no wire asks for its outputs, because the
                // blocks inside must run anyway. If a wire got there first, the stored result is
                // used.
                expand(*block, page);
            } else if (block->type != "Macro IO") {
                addModule(*block, page);
            }
        }
        if (scope.topLevel) {
            return {};
        }
        // The macro's outputs are what feeds its first output terminal.
        const auto terminal = std::find_if(blocks.begin(), blocks.end(), [](const Block* b) {
            return b->type == "Macro IO" && b->module.node->attribute("KIND") == "1";
        });
        std::vector<SimSource> outputs;
        if (terminal != blocks.end()) {
            const std::vector<QvnPin> pins = (*terminal)->module.inputPins();
            for (std::size_t i = 0; i < pins.size(); ++i) {
                // The terminal's pins are resolved while this page's id table still exists, so the
                // sources name the modules of this very expansion. An unwired pin yields its own
                // constant.
                outputs.push_back(source(**terminal, static_cast<std::int64_t>(i), false,
                                         pins[i].dataType().value_or(PinDataType::boolean), page));
            }
        }
        return outputs;
    }

    void addModule(const Block& block, PageState& page) {
        const PageScope& scope = page.scope;
        // The pins are resolved for the chosen board profile, so the same block may come out with
        // other pins on another board.
        const ResolvedPins pins = m_catalog.resolvedPins(block.module, m_profile, &m_profiles);
        SimModule::Setup setup;
        setup.id = page.ids[block.id];
        setup.type = block.type;
        setup.node = block.module.node;
        setup.thread = scope.topLevel ? block.module.node->intAttribute("THREAD_ID").value_or(0)
                                      : scope.inheritedThread;
        setup.order = block.order;
        setup.orderKey = scope.keyPrefix;
        // A block with order 20 and id 7 inside an instance with order 10 and id 3 gets {10, 3,
        // 20, 7}. It therefore runs where the instance stands among its neighbours, and by its own
        // order within the macro.
        setup.orderKey.insert(setup.orderKey.end(), {block.order, block.id});
        setup.inputs = inputsOf(block, pins.inputs, false, page);
        setup.params = inputsOf(block, pins.params, true, page);
        // An output needs a definite type to hold a value, so a pin that accepts any type becomes
        // an int.
        for (const ResolvedPin& pin : pins.outputs) {
            setup.outputLabels.push_back(pin.label);
            // A divider's quotient and remainder are longs whatever its pins say.
            setup.outputTypes.push_back(block.type == "Div"            ? PinDataType::longInt
                                        : pin.type == PinDataType::any ? PinDataType::integer
                                                                       : pin.type);
        }
        m_modules.push_back(std::make_unique<SimModule>(std::move(setup), m_catalog));
    }

    std::vector<SimInput> inputsOf(const Block& block, const std::vector<ResolvedPin>& resolved,
                                   bool param, PageState& page) {
        const std::vector<QvnPin> elements =
            param ? block.module.paramPins() : block.module.inputPins();
        std::vector<SimInput> inputs;
        for (const ResolvedPin& pin : resolved) {
            SimInput input;
            input.label = pin.label;
            input.type = pin.type;
            input.source = source(block, pin.index, param, pin.type, page);
            // A resolved pin points at the project's pin by its index, which need not equal its
            // place in this list. An index outside the project's pins counts as not inverted.
            input.inverted =
                pin.index >= 0 && static_cast<std::size_t>(pin.index) < elements.size() &&
                elements[static_cast<std::size_t>(pin.index)].node->attribute("INVERTED") == "True";
            inputs.push_back(std::move(input));
        }
        return inputs;
    }

    /// Where pin `pin` of a block takes its value from.
    SimSource source(const Block& block, std::int64_t pin, bool param, PinDataType type,
                     PageState& page) {
        const auto wire = m_wires.find({block.id, pin, param ? 1 : 0});
        const auto from = wire == m_wires.end() ? m_byID.end() : m_byID.find(wire->second.first);
        // Without a wire, or with one from a block the project does not have, the pin falls back
        // to its own written value. A pin absent from the project passes no text on.
        if (from == m_byID.end()) {
            const std::vector<QvnPin> pins =
                param ? block.module.paramPins() : block.module.inputPins();
            const bool exists = pin >= 0 && static_cast<std::size_t>(pin) < pins.size();
            return SimValue::fromText(
                exists ? pins[static_cast<std::size_t>(pin)].value() : std::nullopt, type);
        }
        const Block& driver = m_blocks[from->second];
        const std::int64_t out = wire->second.second;
        // A position the list does not have yields zero of the wanted type. That also covers an
        // instance refused by expand, whose list is empty.
        const auto element = [&](const std::vector<SimSource>& list) {
            return out >= 0 && static_cast<std::size_t>(out) < list.size()
                       ? list[static_cast<std::size_t>(out)]
                       : zeroSource(type);
        };
        // Inside a macro, a wire from a terminal continues at whatever feeds the instance: KIND
        // "2" stands for its parameters, any other kind for its inputs.
        if (driver.type == "Macro IO") {
            const bool fromParams = driver.module.node->attribute("KIND") == "2";
            return element(fromParams ? page.scope.params : page.scope.inputs);
        }
        if (driver.type == "Macro") {
            // The driving macro is expanded on demand, so it may stand later on the page than the
            // block it feeds.
            return element(expand(driver, page));
        }
        const auto id = page.ids.find(driver.id);
        // A driver that is not on this page has no entry in the table and is named by its project
        // id.
        return SimWire{id != page.ids.end() ? id->second : driver.id, static_cast<int>(out)};
    }

    /// Expands a macro instance on a page once and gives the sources of its outputs.
    std::vector<SimSource> expand(const Block& instance, PageState& page) {
        if (const auto cached = page.expanded.find(instance.id); cached != page.expanded.end()) {
            return cached->second;
        }
        const auto name = instance.module.node->attribute("MACRO_NAME");
        // A wire from a macro's output back into it, and a macro inside itself (directly or
        // through others), would never finish: such an instance has no outputs.
        if (!name || !page.expanding.insert(instance.id).second ||
            std::find(m_macroChain.begin(), m_macroChain.end(), *name) != m_macroChain.end()) {
            return {};
        }
        const PageScope& outer = page.scope;
        PageScope inner;
        const std::vector<QvnPin> inPins = instance.module.inputPins();
        for (std::size_t i = 0; i < inPins.size(); ++i) {
            // The inputs are resolved on the outer page, which may expand other instances or come
            // back to this one. In that case the mark set above returns an empty list and the
            // looping pin reads zero.
            inner.inputs.push_back(source(instance, static_cast<std::int64_t>(i), false,
                                          inPins[i].dataType().value_or(PinDataType::boolean),
                                          page));
        }
        const std::vector<QvnPin> paramPins = instance.module.paramPins();
        for (std::size_t i = 0; i < paramPins.size(); ++i) {
            inner.params.push_back(source(instance, static_cast<std::int64_t>(i), true,
                                          paramPins[i].dataType().value_or(PinDataType::integer),
                                          page));
        }
        inner.keyPrefix = outer.keyPrefix;
        // Both numbers are needed: the id keeps the blocks of two instances with equal order from
        // mixing.
        inner.keyPrefix.insert(inner.keyPrefix.end(), {instance.order, instance.id});
        inner.inheritedThread = outer.topLevel
                                    ? instance.module.node->intAttribute("THREAD_ID").value_or(0)
                                    : outer.inheritedThread;

        const std::string macroPage = "*" + *name;
        // The name is added only after the pins are resolved. With two instances of one macro in a
        // row, the second's input expands the first; had the name been in the chain already, the
        // first would be refused as nested in itself.
        m_macroChain.push_back(*name);
        std::vector<SimSource> outputs =
            collectPage([&](const std::string& p) { return p == macroPage; }, inner);
        m_macroChain.pop_back();
        page.expanded[instance.id] = outputs;
        // Only instances on top-level pages get a module of their own; one nested in another macro
        // exists just through its inner blocks.
        if (outer.topLevel) {
            addMacroModule(instance, inner.inheritedThread, outputs);
        }
        return outputs;
    }

    /// The module that shows a top-level instance's outputs: it passes its inputs on.
    void addMacroModule(const Block& instance, std::int64_t thread,
                        const std::vector<SimSource>& outputs) {
        const std::vector<QvnPin> outPins = instance.module.outputPins();
        SimModule::Setup setup;
        // The project id is kept, so the instance's values can be asked for under the id it has in
        // the project.
        setup.id = instance.id;
        setup.type = "Macro";
        setup.node = instance.module.node;
        setup.thread = thread;
        setup.order = instance.order;
        // The largest possible second element places this module after its own inner blocks: {10,
        // 3, 20, 7} sorts before {10, max}. It therefore passes on values computed in the same
        // run.
        setup.orderKey = {instance.order, std::numeric_limits<std::int64_t>::max()};
        for (std::size_t i = 0; i < outputs.size(); ++i) {
            SimInput input;
            input.label = "O" + std::to_string(i);
            // The macro's terminal may have more pins than the instance; the extra inputs are
            // taken as bool.
            input.type = i < outPins.size() ? outPins[i].dataType().value_or(PinDataType::boolean)
                                            : PinDataType::boolean;
            input.source = outputs[i];
            setup.inputs.push_back(std::move(input));
        }
        for (const QvnPin& pin : outPins) {
            setup.outputLabels.push_back(pin.pinName().value_or(""));
            setup.outputTypes.push_back(macroOutputType(pin));
        }
        m_modules.push_back(std::make_unique<SimModule>(std::move(setup), m_catalog));
    }

    const BlockCatalog& m_catalog;
    const PlcProfiles& m_profiles;
    std::string m_profile;
    std::vector<Block> m_blocks;
    std::unordered_map<std::int64_t, std::size_t> m_byID;
    std::map<WireKey, WireEnd> m_wires;
    // Counts down across all pages and expansions, so no two expanded blocks share an id.
    std::int64_t m_nextNegativeID = -1;
    /// The macros being expanded, outermost first.
    std::vector<std::string> m_macroChain;
    std::vector<std::unique_ptr<SimModule>> m_modules;
};

} // namespace

std::unique_ptr<Simulator> SimulatorBuilder::build(const QvnProject& project,
                                                   const BlockCatalog& catalog,
                                                   Simulator::Services services) {
    const PlcProfiles& profiles =
        services.profiles != nullptr ? *services.profiles : PlcProfiles::shared();
    // The chosen table is written back, so the simulator works with the same profiles as the
    // collector even when the caller gave none.
    services.profiles = &profiles;
    // From here on only the materialised copy is read: template instances are macros in it.
    QvnProject working = BuiltinMacros::materialize(project, catalog);
    const XmlNodePtr& root = working.root();
    const std::string profile = profiles.canonicalName(root->attribute("PROFILE").value_or(""));
    const XmlNodePtr options = root->child("APP_OPTIONS");
    // The pause is 7 ms when the options or the attribute are missing.
    const double cycleDelay =
        static_cast<double>(options ? options->intAttribute("CYCLE_DELAY").value_or(7) : 7);

    std::vector<std::unique_ptr<SimModule>> modules =
        ModuleCollector(working, catalog, profiles, profile).collectTopLevel();
    // Sorted keys might read {5, 9}, {10, 3, 20, 7}, {10, max}, {20, 1}. Modules with equal keys
    // keep the order in which they were collected.
    std::stable_sort(modules.begin(), modules.end(),
                     [](const auto& a, const auto& b) { return a->orderKey < b->orderKey; });

    auto simulator = std::make_unique<Simulator>(std::move(modules),
                                                 Simulator::Thread::forProfile(profile, profiles),
                                                 nullptr, profile, cycleDelay, services);
    // The constructor does not reset, so this is what zeroes the outputs and makes every thread
    // due at the first step.
    simulator->reset();
    return simulator;
}

} // namespace tarvik
