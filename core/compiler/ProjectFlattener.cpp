#include "compiler/ProjectFlattener.h"

#include "compiler/BlockAttributes.h"
#include "project/XmlNode.h"

#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <tuple>
#include <unordered_map>
#include <utility>

namespace tarvik {

namespace {

/// One block of the project with its definition looked up and the attributes the flattening
/// needs read in one visit, so that later steps need not go back to the element.
struct IndexedBlock {
    QvnModule module;
    const BlockDef* def = nullptr;
    std::string type;
    /// ORDER and ID, read once for sorting.
    std::int64_t order = 0;
    std::int64_t id = 0;
    /// THREAD_ID, which only blocks of the top page use.
    std::int64_t thread = 0;
    /// MACRO_NAME of a "Macro" block, else empty.
    std::string macroName;
    /// A "Macro IO" block with KIND "1" (the macro's outputs) or "2" (its parameters).
    bool outputsSide = false;
    bool paramSide = false;
    /// The element's pins by PinKind, counted in the same visit.
    std::array<std::uint32_t, 3> pinCounts{};
};

/// A scope's blocks in program order; they live in the tables.
using BlockList = std::vector<const IndexedBlock*>;

/// Flat blocks beyond this many are not reserved ahead: the vector grows as usual.
constexpr std::size_t maxReserved = std::size_t{1} << 22;

/// The pin a wire feeds: block ID, pin number, 1 for a parameter pin else 0.
using WireKey = std::tuple<std::int64_t, std::int64_t, int>;

struct WireKeyHash {
    std::size_t operator()(const WireKey& key) const noexcept {
        const auto [id, pin, side] = key;
        return std::hash<std::int64_t>()(id) * 31 + std::hash<std::int64_t>()(pin) * 2 +
               static_cast<std::size_t>(side);
    }
};

/// The tables every resolver reads; shared by the resolvers so they outlive flatten().
struct Tables {
    /// Every block of the project, in document order; read once, never changed afterwards.
    std::vector<IndexedBlock> blocks;
    /// ID -> position in `blocks`; the first of two blocks with one ID stays.
    std::unordered_map<std::int64_t, std::size_t> byID;
    /// Fed pin -> (feeding block ID, its output pin).
    std::unordered_map<WireKey, std::pair<std::int64_t, std::int64_t>, WireKeyHash> wires;
};

/// Macro block ID -> output index -> the source inside that macro; one per scope, filled
/// while the scope is expanded and read by its resolvers afterwards.
using MacroOutputs = std::map<std::int64_t, std::map<std::int64_t, Resolved>>;

/// What the resolvers of one scope share.
struct Scope {
    std::shared_ptr<const Tables> tables;
    ModuleKey keyPrefix;
    std::shared_ptr<MacroOutputs> outs;
    PinResolver inputs;
    PinResolver params;
};

/// Every scope of one flattening, at fixed addresses. The context keeps it for as long as
/// `flat`, so a block's resolver holds a plain pointer and fits in the function object itself
/// (one allocation less per block, and nothing to count when the blocks go).
using Scopes = std::deque<Scope>;

/// The key of block id in a scope with that key prefix, made in one allocation.
ModuleKey keyIn(const ModuleKey& prefix, std::int64_t id) {
    ModuleKey key;
    key.reserve(prefix.size() + 1);
    key.assign(prefix.begin(), prefix.end());
    key.push_back(id);
    return key;
}

/// Where pin n of block id in a scope gets its value; none when nothing feeds it.
std::optional<Resolved> resolveIn(const Scope& scope, std::int64_t id, std::int64_t pin,
                                  bool isParam) {
    auto wire = scope.tables->wires.find({id, pin, isParam ? 1 : 0});
    if (wire == scope.tables->wires.end()) {
        return std::nullopt;
    }
    const auto [sourceID, sourcePin] = wire->second;
    auto found = scope.tables->byID.find(sourceID);
    if (found == scope.tables->byID.end()) {
        return std::nullopt;
    }
    const IndexedBlock& source = scope.tables->blocks[found->second];
    const std::string& type = source.type;
    if (type == "Macro IO") {
        return source.paramSide ? scope.params(sourcePin, true) : scope.inputs(sourcePin, false);
    }
    if (type == "Macro") {
        auto macro = scope.outs->find(sourceID);
        if (macro == scope.outs->end()) {
            return std::nullopt;
        }
        auto out = macro->second.find(sourcePin);
        if (out == macro->second.end()) {
            return std::nullopt;
        }
        return out->second;
    }
    return Resolved::fromWire({keyIn(scope.keyPrefix, sourceID), "v" + std::to_string(sourcePin)});
}

PinResolver regularResolver(const Scope* scope, std::int64_t id) {
    return
        [scope, id](std::int64_t pin, bool isParam) { return resolveIn(*scope, id, pin, isParam); };
}

/// The resolver the blocks inside macro block M use for M's input (or parameter) pins: what
/// feeds M's pin outside, else the pin's own value.
PinResolver macroSideResolver(const Scope* outer, const QvnModule& macro, bool paramSide) {
    const std::int64_t id = macro.id();
    std::vector<QvnPin> pins = paramSide ? macro.paramPins() : macro.inputPins();
    return [outer, id, pins = std::move(pins), paramSide](std::int64_t pin,
                                                          bool) -> std::optional<Resolved> {
        if (auto outside = resolveIn(*outer, id, pin, paramSide)) {
            return outside;
        }
        if (pin >= 0 && pin < static_cast<std::int64_t>(pins.size())) {
            return Resolved::fromConstant(pins[static_cast<std::size_t>(pin)]);
        }
        return std::nullopt;
    };
}

class Flattening {
public:
    explicit Flattening(CompileContext& context) : m_context(context) {}

    void run() {
        auto tables = std::make_shared<Tables>();
        indexBlocks(*tables);
        indexWires(*tables);
        m_tables = tables;
        auto scopes = std::make_shared<Scopes>();
        m_scopes = scopes.get();
        m_context.resolverData = std::move(scopes);
        const PinResolver none = [](std::int64_t, bool) { return std::optional<Resolved>(); };
        const Scope& top = m_scopes->emplace_back(
            Scope{m_tables, {}, std::make_shared<MacroOutputs>(), none, none});
        m_context.flat.reserve(std::min(flatCount(m_topBlocks), maxReserved));
        expandScope(m_topBlocks, top, "", std::nullopt, true);
    }

private:
    void indexBlocks(Tables& tables) {
        std::vector<QvnModule> modules = m_context.project.modules();
        tables.blocks.reserve(modules.size());
        tables.byID.reserve(modules.size());
        for (QvnModule& module : modules) {
            const XmlNode& node = *module.node;
            const BlockDef* def = m_context.catalog.block(module.guid());
            const std::int64_t id = module.id();
            IndexedBlock& block =
                tables.blocks.emplace_back(IndexedBlock{std::move(module),
                                                        def,
                                                        def ? def->type : "?",
                                                        node.intAttribute("ORDER").value_or(0),
                                                        id,
                                                        node.intAttribute("THREAD_ID").value_or(0),
                                                        {},
                                                        false,
                                                        false});
            if (block.type == "Macro") {
                block.macroName = node.attribute("MACRO_NAME").value_or("");
            } else if (block.type == "Macro IO") {
                const std::optional<std::string> kind = node.attribute("KIND");
                block.outputsSide = kind == "1";
                block.paramSide = kind == "2";
            }
            for (PinKind side : {PinKind::input, PinKind::parameter, PinKind::output}) {
                block.pinCounts[static_cast<std::size_t>(side)] =
                    static_cast<std::uint32_t>(BlockAttributes::pinCount(block.module, side));
            }
            tables.byID.try_emplace(id, tables.blocks.size() - 1);
            const std::string page = block.module.page();
            if (page.starts_with('*')) {
                m_macroPages[page].push_back(&block);
            } else {
                m_topBlocks.push_back(&block);
                if (block.type == "Macro") {
                    m_context.topMacros.push_back(block.module);
                }
            }
        }
        sortByOrder(m_topBlocks);
        for (auto& [page, blocks] : m_macroPages) {
            sortByOrder(blocks);
        }
    }

    void indexWires(Tables& tables) {
        const auto enter = [&](const std::vector<QvnConnection>& connections, int side) {
            for (const QvnConnection& c : connections) {
                tables.wires[{c.inModuleID().value_or(0), c.inPinID().value_or(0), side}] = {
                    c.outModuleID().value_or(0), c.outPinID().value_or(0)};
            }
        };
        enter(m_context.project.inputConnections(), 0);
        enter(m_context.project.paramConnections(), 1);
    }

    /// How many flat blocks a scope gives, to reserve `flat` once. A macro met again while it
    /// is being counted adds nothing: the expansion reports it instead of expanding it.
    std::size_t flatCount(const BlockList& blocks) {
        std::size_t count = 0;
        for (const IndexedBlock* block : blocks) {
            if (block->type == "Macro") {
                count += macroFlatCount(block->macroName);
            } else if (block->type != "Macro IO") {
                ++count;
            }
            count = std::min(count, maxReserved);
        }
        return count;
    }

    std::size_t macroFlatCount(const std::string& macroName) {
        if (auto known = m_pageCounts.find(macroName); known != m_pageCounts.end()) {
            return known->second;
        }
        auto page = m_macroPages.find("*" + macroName);
        if (page == m_macroPages.end()) {
            return 0;
        }
        m_pageCounts.emplace(macroName, 0);
        const std::size_t count = flatCount(page->second);
        m_pageCounts[macroName] = count;
        return count;
    }

    static void sortByOrder(BlockList& blocks) {
        std::stable_sort(blocks.begin(), blocks.end(),
                         [](const IndexedBlock* a, const IndexedBlock* b) {
                             return std::pair(a->order, a->id) < std::pair(b->order, b->id);
                         });
    }

    /// Appends the flat blocks of one scope; answers the scope's macro outputs.
    std::map<std::int64_t, Resolved> expandScope(const BlockList& blocks, const Scope& scope,
                                                 const std::string& namePrefix,
                                                 std::optional<std::int64_t> inheritedThread,
                                                 bool readThreadID) {
        for (const IndexedBlock* each : blocks) {
            const IndexedBlock& block = *each;
            const std::string& type = block.type;
            const QvnModule& module = block.module;
            const std::int64_t thread = readThreadID ? block.thread : inheritedThread.value_or(0);
            if (type == "Macro IO") {
                continue;
            }
            if (type == "Macro") {
                expandMacro(block, scope, namePrefix, thread);
                continue;
            }
            m_context.flat.push_back({keyIn(scope.keyPrefix, block.id), module, type, block.def,
                                      thread, namePrefix, regularResolver(&scope, block.id),
                                      block.pinCounts});
        }
        return macroOutputs(blocks, scope);
    }

    void expandMacro(const IndexedBlock& block, const Scope& scope, const std::string& namePrefix,
                     std::int64_t thread) {
        const QvnModule& module = block.module;
        const std::string& macroName = block.macroName;
        if (std::find(m_chain.begin(), m_chain.end(), macroName) != m_chain.end()) {
            reportCycle(namePrefix + module.name(), macroName);
            return;
        }
        const Scope& inner = m_scopes->emplace_back(Scope{
            m_tables, keyIn(scope.keyPrefix, block.id), std::make_shared<MacroOutputs>(),
            macroSideResolver(&scope, module, false), macroSideResolver(&scope, module, true)});
        static const BlockList noBlocks;
        auto page = m_macroPages.find("*" + macroName);
        m_chain.push_back(macroName);
        std::map<std::int64_t, Resolved> outs =
            expandScope(page == m_macroPages.end() ? noBlocks : page->second, inner,
                        namePrefix + module.name() + ".", thread, false);
        m_chain.pop_back();

        const std::vector<QvnPin> outPins = module.outputPins();
        for (const auto& [index, source] : outs) {
            if (!source.isWire()) {
                continue;
            }
            std::string pinName = std::to_string(index);
            if (index >= 0 && index < static_cast<std::int64_t>(outPins.size())) {
                pinName = outPins[static_cast<std::size_t>(index)].pinName().value_or(pinName);
            }
            m_context.aliases[namePrefix + module.name() + "." + pinName] = source.wire;
        }
        (*scope.outs)[module.id()] = std::move(outs);
    }

    void reportCycle(const std::string& label, const std::string& macroName) {
        std::string message = "Blok " + label + ": makro " + macroName +
                              " obsahuje samo sebe (přímo nebo přes jiná makra)";
        auto& errors = m_context.errors;
        if (std::find(errors.begin(), errors.end(), message) == errors.end()) {
            errors.push_back(std::move(message));
        }
    }

    /// The sources of the scope's outputs: what feeds the inputs of its first outputs block.
    static std::map<std::int64_t, Resolved> macroOutputs(const BlockList& blocks,
                                                         const Scope& scope) {
        std::map<std::int64_t, Resolved> outs;
        auto outputsBlock = std::find_if(blocks.begin(), blocks.end(), [](const IndexedBlock* b) {
            return b->type == "Macro IO" && b->outputsSide;
        });
        if (outputsBlock == blocks.end()) {
            return outs;
        }
        const std::int64_t count = static_cast<std::int64_t>(
            (*outputsBlock)->pinCounts[static_cast<std::size_t>(PinKind::input)]);
        for (std::int64_t pin = 0; pin < count; ++pin) {
            if (auto source = resolveIn(scope, (*outputsBlock)->id, pin, false)) {
                outs.emplace(pin, std::move(*source));
            }
        }
        return outs;
    }

    CompileContext& m_context;
    std::shared_ptr<const Tables> m_tables;
    /// Owned by the context.
    Scopes* m_scopes = nullptr;
    BlockList m_topBlocks;
    std::map<std::string, BlockList> m_macroPages;
    /// Macro name -> the flat blocks one of its instances gives, as counted for reserving.
    std::map<std::string, std::size_t> m_pageCounts;
    /// The macros being expanded, outermost first.
    std::vector<std::string> m_chain;
};

} // namespace

void ProjectFlattener::flatten(CompileContext& context) {
    Flattening(context).run();
    context.indexFlat();
}

} // namespace tarvik
