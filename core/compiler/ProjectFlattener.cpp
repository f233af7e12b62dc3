#include "compiler/ProjectFlattener.h"

#include "compiler/BlockOutput.h"
#include "project/QvnConnection.h"
#include "project/XmlNode.h"

#include <algorithm>
#include <array>
#include <deque>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <memory_resource>
#include <span>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace tarvik {

/// One block of the project with its definition looked up and the attributes the flattening
/// needs read in one visit, so that later steps need not go back to the element.
struct IndexedBlock {
    /// Borrowed from the context's project, like the elements of every table here.
    QvnModule module;
    const BlockDef* def = nullptr;
    /// The definition's type, as blockType() names it.
    std::string_view type;
    /// ORDER and ID, read once for sorting.
    std::int64_t order = 0;
    std::int64_t id = 0;
    /// THREAD_ID, which only blocks of the top page use.
    std::int64_t thread = 0;
    /// NAME, which messages and macro prefixes show.
    std::string name;
    /// MACRO_NAME of a "Macro" block, else empty.
    std::string macroName;
    /// What the dotted names of a "Macro" block's outputs end in: each output pin's PIN_NAME,
    /// else its number. Read with the element, since every instance names its outputs.
    std::vector<std::string> outputPinNames;
    /// A "Macro IO" block with KIND "1" (the macro's outputs) or "2" (its parameters).
    bool outputsSide = false;
    bool paramSide = false;
    /// The element's pins by PinKind, counted in the same visit.
    std::array<std::uint32_t, 3> pinCounts{};
    /// The block's page (0 the project's own pages, then the macro pages in turn) and its
    /// position among the page's blocks in program order.
    std::size_t page = 0;
    std::size_t pageIndex = 0;
    /// The values of its input pins, then of its parameter pins: a run of `Tables::pinValues`,
    /// set once every element has been read.
    const PinValue* pinValues = nullptr;
    /// The wires into the block (shared by the blocks with its ID): a range of `Tables::wires`.
    std::size_t firstWire = 0;
    std::size_t wireCount = 0;
};

namespace {

/// A scope's blocks in program order; they live in the tables.
using BlockList = std::vector<const IndexedBlock*>;

/// Counts beyond this many are not reserved ahead: the tables grow as usual.
constexpr std::size_t maxReserved = std::size_t{1} << 22;

/// What the expansion of a scope gives: flat blocks, positions for its blocks and those of the
/// scopes inside it, and macro instances.
struct ScopeCount {
    std::size_t flat = 0;
    std::size_t positions = 0;
    std::size_t instances = 0;
};

constexpr std::size_t noBlock = static_cast<std::size_t>(-1);

/// One wire into a pin of a block, with the block that feeds it looked up once.
struct Wire {
    std::int64_t pin = 0;
    /// 1 for a parameter pin, else 0.
    int side = 0;
    /// Position in `Tables::blocks` of the feeding block; noBlock when no block has its ID.
    std::size_t source = noBlock;
    std::int64_t sourcePin = 0;
};

/// The tables every resolver reads; shared by the resolvers so they outlive flatten().
struct Tables {
    /// Every block of the project, in document order; read once, never changed afterwards.
    std::vector<IndexedBlock> blocks;
    /// The wires grouped by the block they feed, each group in document order, so that a
    /// block's pins are resolved from one short contiguous run.
    std::vector<Wire> wires;
    /// The values of every block's input and parameter pins, read while its element is at hand;
    /// those of a "Macro" block are also what the blocks inside take for pins nothing feeds.
    std::vector<PinValue> pinValues;
};

/// Where a pin's value comes from as the flattening finds it: output `pin` of `block`, one of
/// the blocks of `scope`, or the values of a pin element. It becomes a Resolved, with a key and
/// an output name, only when a pass asks: a search through macros and the outputs kept for each
/// macro instance then take a few words each, with nothing to allocate.
struct Source {
    const MacroScope* scope = nullptr;
    const IndexedBlock* block = nullptr;
    std::int64_t pin = 0;
    const PinValue* constant = nullptr;
};

/// The source inside a macro of each of its outputs, by output index in ascending order.
using ScopeOutputs = std::pmr::vector<std::pair<std::int64_t, Source>>;

/// A macro block of a scope, by the scope and the block's ID.
struct ScopeMacro {
    const MacroScope* scope = nullptr;
    std::int64_t id = 0;
    bool operator==(const ScopeMacro&) const = default;
};

struct ScopeMacroHash {
    std::size_t operator()(const ScopeMacro& macro) const noexcept {
        return std::hash<const void*>()(macro.scope) ^
               (static_cast<std::size_t>(macro.id) * 0x9E3779B97F4A7C15ull);
    }
};

/// The outputs of each macro block of each scope, filled while its scope is expanded and read
/// by the resolvers afterwards. One table for all scopes: the project's own page may hold
/// thousands of macro blocks, and a search there then reads one bucket instead of walking a
/// tree spread over the whole flattening.
using MacroOutputs = std::pmr::unordered_map<ScopeMacro, ScopeOutputs, ScopeMacroHash>;

struct Flattened;

} // namespace

/// What the resolvers of one scope share. A large program has a scope for every macro instance
/// and the passes read one for nearly every block, so the prefixes live in the flattening's
/// arena and the scope is a few words.
struct MacroScope {
    const Flattened* flattened = nullptr;
    /// The IDs of the macro blocks around the scope's blocks, outermost first: their keys'
    /// prefix.
    std::span<const std::int64_t> keyPrefix;
    /// The NAME of each enclosing macro block followed by ".": the prefix of the scope's blocks.
    std::string_view namePrefix;
    /// The scope around this one and the macro block in it whose page this scope expands, which
    /// the scope's "Macro IO" blocks stand for; none on the project's own pages.
    const MacroScope* outer = nullptr;
    const IndexedBlock* macro = nullptr;
    /// The THREAD_ID the blocks of a macro page take: their macro block's, or its scope's. The
    /// blocks of the project's own pages have their own.
    std::int64_t thread = 0;
    /// The page of the scope's blocks, and where their positions in `flat` start among the
    /// flattening's positions: the scopes' runs lie side by side in the order they were expanded.
    std::size_t page = 0;
    std::size_t firstPosition = 0;
    std::size_t blockCount = 0;

    /// Where the block went in `flat` when it is one of the scope's own blocks and has been
    /// expanded already.
    std::size_t flatPosition(const IndexedBlock& block) const;
};

namespace {

/// The tables and every scope of one flattening, at fixed addresses. The context keeps them for
/// as long as `flat`, so a flat block and a scope hold plain pointers into them (nothing to
/// allocate or count per block).
struct Flattened {
    /// Where the scopes, their key and name prefixes and their macro outputs live, thousands of
    /// small pieces in a large program: one block of memory after another, given back all at
    /// once.
    std::pmr::monotonic_buffer_resource memory;
    Tables tables;
    std::pmr::deque<MacroScope> scopes{&memory};
    MacroOutputs macroOutputs{&memory};
    /// The position in `flat` of each block of each scope, by the block's place on its page.
    std::vector<std::size_t> positions;
};

} // namespace

std::size_t MacroScope::flatPosition(const IndexedBlock& block) const {
    const bool own = block.page == page && block.pageIndex < blockCount;
    return own ? flattened->positions[firstPosition + block.pageIndex]
               : OutputAddress::unknownPosition;
}

namespace {

/// An element without a share in it. The context's project owns every element for as long as
/// the flattened blocks live, and a share would write to the element's count for every block
/// and again when the blocks go, long after the element was last read.
XmlNodePtr borrowed(const XmlNodePtr& node) {
    return XmlNodePtr(XmlNodePtr(), node.get());
}

/// The PIN_NAME of each pin, else its number.
std::vector<std::string> pinNames(const std::vector<QvnPin>& pins) {
    std::vector<std::string> names;
    names.reserve(pins.size());
    for (std::size_t i = 0; i < pins.size(); ++i) {
        names.push_back(pins[i].pinName().value_or(std::to_string(i)));
    }
    return names;
}

/// The dotted name of output `index` of a macro block whose blocks have that name prefix: the
/// pin's name, else its number.
std::string outputAlias(std::string_view prefix, const IndexedBlock& macro, std::int64_t index) {
    const std::vector<std::string>& names = macro.outputPinNames;
    const bool named = index >= 0 && index < static_cast<std::int64_t>(names.size());
    return std::string(prefix).append(named ? names[static_cast<std::size_t>(index)]
                                            : std::to_string(index));
}

/// The thread a flat block keeps of its THREAD_ID: none (0) for one beyond 32 bits.
std::int32_t flatThread(std::int64_t thread) {
    using Limits = std::numeric_limits<std::int32_t>;
    const bool fits = thread >= Limits::min() && thread <= Limits::max();
    return fits ? static_cast<std::int32_t>(thread) : 0;
}

/// The THREAD_ID of a block of that scope.
std::int64_t threadOf(const MacroScope& scope, const IndexedBlock& block) {
    return scope.outer == nullptr ? block.thread : scope.thread;
}

/// The child elements of an element, none when there is no element: the sections and groups
/// of the project are read in place, as a list of shares in them would count every element up
/// and down again.
std::span<const XmlNodePtr> childrenOf(const XmlNode* element) {
    return element != nullptr ? std::span<const XmlNodePtr>(element->children)
                              : std::span<const XmlNodePtr>();
}

std::optional<Source> macroSide(const MacroScope& outer, const IndexedBlock& macro,
                                std::int64_t pin, bool paramSide);

/// Where pin n of a block in a scope gets its value; none when nothing feeds it.
std::optional<Source> resolveIn(const MacroScope& scope, const IndexedBlock& block,
                                std::int64_t pin, bool isParam) {
    const int side = isParam ? 1 : 0;
    const Wire* wire = nullptr;
    for (std::size_t i = block.firstWire; i < block.firstWire + block.wireCount; ++i) {
        const Wire& each = scope.flattened->tables.wires[i];
        // A later wire into the same pin replaces the earlier one.
        if (each.pin == pin && each.side == side) {
            wire = &each;
        }
    }
    if (wire == nullptr || wire->source == noBlock) {
        return std::nullopt;
    }
    const std::int64_t sourcePin = wire->sourcePin;
    const IndexedBlock& source = scope.flattened->tables.blocks[wire->source];
    const std::int64_t sourceID = source.id;
    const std::string_view type = source.type;
    if (type == "Macro IO") {
        return scope.outer != nullptr
                   ? macroSide(*scope.outer, *scope.macro, sourcePin, source.paramSide)
                   : std::nullopt;
    }
    if (type == "Macro") {
        const MacroOutputs& outputs = scope.flattened->macroOutputs;
        auto macro = outputs.find({&scope, sourceID});
        if (macro == outputs.end()) {
            return std::nullopt;
        }
        const ScopeOutputs& outs = macro->second;
        auto out = std::lower_bound(
            outs.begin(), outs.end(), sourcePin,
            [](const auto& entry, std::int64_t index) { return entry.first < index; });
        if (out == outs.end() || out->first != sourcePin) {
            return std::nullopt;
        }
        return out->second;
    }
    return Source{&scope, &source, sourcePin, nullptr};
}

/// Where input (or parameter) pin n of macro block M gets its value for the blocks inside M:
/// what feeds the pin outside, else the pin's own value.
std::optional<Source> macroSide(const MacroScope& outer, const IndexedBlock& macro,
                                std::int64_t pin, bool paramSide) {
    if (auto outside = resolveIn(outer, macro, pin, paramSide)) {
        return outside;
    }
    const std::size_t inputs = macro.pinCounts[static_cast<std::size_t>(PinKind::input)];
    const std::size_t count =
        paramSide ? macro.pinCounts[static_cast<std::size_t>(PinKind::parameter)] : inputs;
    if (pin >= 0 && static_cast<std::size_t>(pin) < count) {
        return Source{nullptr, nullptr, 0,
                      &macro.pinValues[(paramSide ? inputs : 0) + static_cast<std::size_t>(pin)]};
    }
    return std::nullopt;
}

/// The source with the key of its block and the name of its output.
Resolved resolved(const Source& source) {
    if (source.constant != nullptr) {
        return Resolved::fromConstant(*source.constant);
    }
    return Resolved::fromWire({ModuleKey(source.scope->keyPrefix, source.block->id),
                               visibleOutputName(source.pin),
                               source.scope->flatPosition(*source.block)});
}

class Flattening {
public:
    explicit Flattening(CompileContext& context) : m_context(context) {}

    /// Answers whether every element of the project has an ID of its own.
    bool run() {
        auto flattened = std::make_shared<Flattened>();
        m_flattened = flattened.get();
        m_context.resolverData = flattened;
        indexBlocks(flattened->tables);
        indexWires(flattened->tables);
        MacroScope& top = flattened->scopes.emplace_back(
            MacroScope{m_flattened, {}, {}, nullptr, nullptr, 0, 0, 0, 0});
        const ScopeCount count = scopeCount(m_topBlocks);
        m_context.flat.reserve(count.flat);
        m_context.topBlocks.reserve(m_topBlocks.size());
        m_flattened->positions.reserve(count.positions);
        // Most macros have an output or two, each of which gets an alias.
        m_context.aliases.reserve(count.instances);
        // One entry for each macro instance.
        m_flattened->macroOutputs.reserve(count.instances);
        expandScope(m_topBlocks, top);
        return m_byID.size() == flattened->tables.blocks.size();
    }

private:
    void indexBlocks(Tables& tables) {
        const std::span<const XmlNodePtr> nodes =
            childrenOf(m_context.project.root()->findChild("MODULES"));
        tables.blocks.reserve(nodes.size());
        tables.pinValues.reserve(valuePinCount(nodes));
        m_byID.reserve(nodes.size());
        for (const XmlNodePtr& element : nodes) {
            if (element->name != "MODULE") {
                continue;
            }
            const QvnModule module{borrowed(element)};
            const XmlNode& node = *element;
            const BlockDef* def = m_context.catalog.block(module.guid());
            const std::int64_t id = module.id();
            IndexedBlock& block =
                tables.blocks.emplace_back(IndexedBlock{module,
                                                        def,
                                                        blockType(def),
                                                        node.intAttribute("ORDER").value_or(0),
                                                        id,
                                                        node.intAttribute("THREAD_ID").value_or(0),
                                                        node.attribute("NAME").value_or(""),
                                                        {},
                                                        {},
                                                        false,
                                                        false});
            if (block.type == "Macro") {
                block.macroName = node.attribute("MACRO_NAME").value_or("");
                block.outputPinNames = pinNames(module.outputPins());
            } else if (block.type == "Macro IO") {
                const std::optional<std::string> kind = node.attribute("KIND");
                block.outputsSide = kind == "1";
                block.paramSide = kind == "2";
            }
            // The pins are read in place: a share of each would write to every pin element.
            for (const PinKind kind : {PinKind::input, PinKind::parameter}) {
                const std::size_t count = module.visitPins(kind, [&](const XmlNodePtr& pin) {
                    tables.pinValues.push_back(PinValue::read(*pin));
                });
                block.pinCounts[static_cast<std::size_t>(kind)] = static_cast<std::uint32_t>(count);
            }
            block.pinCounts[static_cast<std::size_t>(PinKind::output)] =
                static_cast<std::uint32_t>(module.pinCount(PinKind::output));
            for (std::size_t kind = 0; kind < block.pinCounts.size(); ++kind) {
                std::size_t& most = m_context.mostPins[kind];
                most = std::max<std::size_t>(most, block.pinCounts[kind]);
            }
            // Resolved while the element is at hand: the encoders and the variables list read
            // the pins of every block long after the project was last walked.
            m_context.resolvedPins(block.module);
            m_byID.try_emplace(id, tables.blocks.size() - 1);
            const std::string page = block.module.page();
            if (page.starts_with('*')) {
                m_macroPages[page].push_back(&block);
            } else {
                m_topBlocks.push_back(&block);
                if (block.type == "Macro") {
                    m_context.topMacros.push_back(topMacro(block));
                }
            }
        }
        // Each block's values lie behind those of the blocks before it.
        const PinValue* values = tables.pinValues.data();
        for (IndexedBlock& block : tables.blocks) {
            block.pinValues = values;
            values += block.pinCounts[static_cast<std::size_t>(PinKind::input)] +
                      block.pinCounts[static_cast<std::size_t>(PinKind::parameter)];
        }
        sortByOrder(m_topBlocks);
        number(tables, m_topBlocks, 0);
        std::size_t page = 0;
        for (auto& [name, blocks] : m_macroPages) {
            sortByOrder(blocks);
            number(tables, blocks, ++page);
        }
    }

    /// At least as many as the elements have input and parameter pins: their values are read
    /// into one table, which then grows once instead of by doubling, copying what it holds.
    static std::size_t valuePinCount(std::span<const XmlNodePtr> nodes) {
        std::size_t count = 0;
        for (const XmlNodePtr& element : nodes) {
            for (const XmlNodePtr& group : element->children) {
                if (group->name == "IN_PINS" || group->name == "PARAM_PINS") {
                    count += group->children.size();
                }
            }
        }
        return count;
    }

    /// Read while the element is at hand: the variables pass lists the outputs of these.
    static CompileContext::TopMacro topMacro(const IndexedBlock& block) {
        CompileContext::TopMacro macro{block.id, {}};
        const std::string prefix = block.name + ".";
        for (std::size_t i = 0; i < block.outputPinNames.size(); ++i) {
            macro.outputNames.push_back(outputAlias(prefix, block, static_cast<std::int64_t>(i)));
        }
        return macro;
    }

    static void number(Tables& tables, const BlockList& blocks, std::size_t page) {
        for (std::size_t i = 0; i < blocks.size(); ++i) {
            IndexedBlock& block =
                tables.blocks[static_cast<std::size_t>(blocks[i] - tables.blocks.data())];
            block.page = page;
            block.pageIndex = i;
        }
    }

    void indexWires(Tables& tables) {
        const XmlNode* section = m_context.project.root()->findChild("CONNECTIONS");
        const auto group = [&](std::string_view name) -> std::span<const XmlNodePtr> {
            return childrenOf(section ? section->findChild(name) : nullptr);
        };
        const std::span<const XmlNodePtr> inputs = group("IN_CONNECTIONS");
        const std::span<const XmlNodePtr> params = group("PARAM_CONNECTIONS");
        // Each wire with the block it feeds, in document order.
        std::vector<std::pair<std::size_t, Wire>> fed;
        fed.reserve(inputs.size() + params.size());
        const auto enter = [&](std::span<const XmlNodePtr> connections, int side) {
            for (const XmlNodePtr& element : connections) {
                if (element->name != "CONNECTION") {
                    continue;
                }
                const QvnConnection c{borrowed(element)};
                const std::size_t target = position(c.inModuleID().value_or(0));
                if (target != noBlock) {
                    fed.emplace_back(target, Wire{c.inPinID().value_or(0), side,
                                                  position(c.outModuleID().value_or(0)),
                                                  c.outPinID().value_or(0)});
                }
            }
        };
        enter(inputs, 0);
        enter(params, 1);
        // A counting sort by fed block: it keeps the document order within each group.
        std::vector<std::size_t> starts(tables.blocks.size() + 1, 0);
        for (const auto& [target, wire] : fed) {
            ++starts[target + 1];
        }
        for (std::size_t i = 1; i < starts.size(); ++i) {
            starts[i] += starts[i - 1];
        }
        std::vector<std::size_t> next(starts.begin(), starts.end() - 1);
        tables.wires.resize(fed.size());
        for (const auto& [target, wire] : fed) {
            tables.wires[next[target]++] = wire;
        }
        for (IndexedBlock& block : tables.blocks) {
            const std::size_t first = position(block.id);
            block.firstWire = starts[first];
            block.wireCount = starts[first + 1] - starts[first];
        }
    }

    /// Position in the tables of the first block with that ID; noBlock when none has it.
    std::size_t position(std::int64_t id) const {
        auto found = m_byID.find(id);
        return found == m_byID.end() ? noBlock : found->second;
    }

    /// What a scope gives, to reserve `flat`, the positions and the aliases once. A macro met
    /// again while it is being counted adds nothing: the expansion reports it instead of
    /// expanding it.
    ScopeCount scopeCount(const BlockList& blocks) {
        ScopeCount count{0, blocks.size(), 0};
        for (const IndexedBlock* block : blocks) {
            if (block->type == "Macro") {
                const ScopeCount inner = macroCount(block->macroName);
                count.flat += inner.flat;
                count.positions += inner.positions;
                count.instances += 1 + inner.instances;
            } else if (block->type != "Macro IO") {
                ++count.flat;
            }
            count.flat = std::min(count.flat, maxReserved);
            count.positions = std::min(count.positions, maxReserved);
            count.instances = std::min(count.instances, maxReserved);
        }
        return count;
    }

    ScopeCount macroCount(const std::string& macroName) {
        if (auto known = m_pageCounts.find(macroName); known != m_pageCounts.end()) {
            return known->second;
        }
        auto page = m_macroPages.find("*" + macroName);
        if (page == m_macroPages.end()) {
            return {};
        }
        m_pageCounts.emplace(macroName, ScopeCount{});
        const ScopeCount count = scopeCount(page->second);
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
    ScopeOutputs expandScope(const BlockList& blocks, MacroScope& scope) {
        scope.page = blocks.empty() ? 0 : blocks.front()->page;
        std::vector<std::size_t>& positions = m_flattened->positions;
        scope.firstPosition = positions.size();
        scope.blockCount = blocks.size();
        positions.resize(positions.size() + blocks.size(), OutputAddress::unknownPosition);
        for (const IndexedBlock* each : blocks) {
            const IndexedBlock& block = *each;
            const std::string_view type = block.type;
            if (type == "Macro IO") {
                continue;
            }
            if (type == "Macro") {
                expandMacro(block, scope);
                continue;
            }
            positions[scope.firstPosition + block.pageIndex] = m_context.flat.size();
            if (scope.outer == nullptr) {
                m_context.topBlocks.push_back(m_context.flat.size());
            }
            m_context.flat.push_back({block.def, &scope, &block});
        }
        return macroOutputs(blocks, scope);
    }

    void expandMacro(const IndexedBlock& block, MacroScope& scope) {
        const std::string& macroName = block.macroName;
        if (std::find(m_chain.begin(), m_chain.end(), macroName) != m_chain.end()) {
            reportCycle(std::string(scope.namePrefix).append(block.name), macroName);
            return;
        }
        MacroScope& inner = m_flattened->scopes.emplace_back(MacroScope{
            m_flattened, keptKey(scope.keyPrefix, block.id), keptName(scope.namePrefix, block.name),
            &scope, &block, threadOf(scope, block), 0, 0, 0});
        static const BlockList noBlocks;
        auto page = m_macroPages.find("*" + macroName);
        m_chain.push_back(macroName);
        ScopeOutputs outs =
            expandScope(page == m_macroPages.end() ? noBlocks : page->second, inner);
        m_chain.pop_back();

        for (const auto& [index, source] : outs) {
            if (source.constant != nullptr) {
                continue;
            }
            m_context.aliases[outputAlias(inner.namePrefix, block, index)] = resolved(source).wire;
        }
        m_flattened->macroOutputs.insert_or_assign({&scope, block.id}, std::move(outs));
    }

    /// A key prefix followed by one more ID, kept in the flattening's arena.
    std::span<const std::int64_t> keptKey(std::span<const std::int64_t> prefix, std::int64_t id) {
        auto* ids = static_cast<std::int64_t*>(m_flattened->memory.allocate(
            (prefix.size() + 1) * sizeof(std::int64_t), alignof(std::int64_t)));
        std::copy(prefix.begin(), prefix.end(), ids);
        ids[prefix.size()] = id;
        return {ids, prefix.size() + 1};
    }

    /// A name prefix followed by a NAME and ".", kept in the flattening's arena.
    std::string_view keptName(std::string_view prefix, std::string_view name) {
        const std::size_t size = prefix.size() + name.size() + 1;
        auto* chars = static_cast<char*>(m_flattened->memory.allocate(size, 1));
        std::copy(prefix.begin(), prefix.end(), chars);
        std::copy(name.begin(), name.end(), chars + prefix.size());
        chars[size - 1] = '.';
        return {chars, size};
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
    ScopeOutputs macroOutputs(const BlockList& blocks, const MacroScope& scope) {
        ScopeOutputs outs(&m_flattened->memory);
        auto outputsBlock = std::find_if(blocks.begin(), blocks.end(), [](const IndexedBlock* b) {
            return b->type == "Macro IO" && b->outputsSide;
        });
        if (outputsBlock == blocks.end()) {
            return outs;
        }
        const std::int64_t count = static_cast<std::int64_t>(
            (*outputsBlock)->pinCounts[static_cast<std::size_t>(PinKind::input)]);
        outs.reserve(static_cast<std::size_t>(count));
        for (std::int64_t pin = 0; pin < count; ++pin) {
            if (const std::optional<Source> source = resolveIn(scope, **outputsBlock, pin, false)) {
                outs.emplace_back(pin, *source);
            }
        }
        return outs;
    }

    CompileContext& m_context;
    /// Where the index of IDs keeps its entries, one for each element of a large project,
    /// given back all at once when the flattening ends.
    std::pmr::monotonic_buffer_resource m_idMemory;
    /// ID -> position in the tables' blocks; the first of two blocks with one ID stays.
    std::pmr::unordered_map<std::int64_t, std::size_t> m_byID{&m_idMemory};
    /// Owned by the context.
    Flattened* m_flattened = nullptr;
    BlockList m_topBlocks;
    std::map<std::string, BlockList> m_macroPages;
    /// Macro name -> what one of its instances gives, as counted for reserving.
    std::map<std::string, ScopeCount> m_pageCounts;
    /// The macros being expanded, outermost first.
    std::vector<std::string> m_chain;
};

} // namespace

std::optional<Resolved> FlatModule::resolve(std::int64_t pin, bool isParam) const {
    const std::optional<Source> source = resolveIn(*scope, *element, pin, isParam);
    return source ? std::optional<Resolved>(resolved(*source)) : std::nullopt;
}

ModuleKey FlatModule::key() const {
    return ModuleKey(scope->keyPrefix, element->id);
}

const QvnModule& FlatModule::module() const {
    return element->module;
}

std::size_t FlatModule::pinCount(PinKind kind) const {
    return element->pinCounts[static_cast<std::size_t>(kind)];
}

std::span<const PinValue> FlatModule::pinValues() const {
    return {element->pinValues, pinCount(PinKind::input) + pinCount(PinKind::parameter)};
}

std::int32_t FlatModule::thread() const {
    return flatThread(threadOf(*scope, *element));
}

std::string_view FlatModule::prefix() const {
    return scope->namePrefix;
}

std::string_view FlatModule::name() const {
    return element->name;
}

void ProjectFlattener::flatten(CompileContext& context) {
    // Keys are made of IDs along the macro path: with no ID given twice, no key is.
    const bool uniqueIDs = Flattening(context).run();
    context.indexFlat(uniqueIDs);
}

} // namespace tarvik
