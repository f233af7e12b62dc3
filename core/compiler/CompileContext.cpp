/*
 * Holds the shared tables of one compilation and answers lookups on them by block, by key or by
 * output address. indexFlat() takes a snapshot of `flat`: definitions, threads, and which block
 * comes first for each key. After that, variables are reached through a position when there is
 * one, and through a hashed key index otherwise. Keys without a block in `flat` have a separate
 * table. The outputs lists are kept here too, shared between blocks where their contents allow it.
 */
#include "compiler/CompileContext.h"

#include "project/XmlNode.h"

#include <algorithm>
#include <cassert>
#include <utility>

namespace tarvik {

CompileContext::CompileContext(QvnProject project, const BlockCatalog& catalog,
                               const PlcProfiles& profiles, std::string profile,
                               std::shared_ptr<ResolvedPinCache> pins)
    : project(std::move(project)), catalog(catalog), profiles(profiles),
      profile(std::move(profile)), m_pins(std::move(pins)) {
    // The checks read `this->profile` because the parameter of the same name has been moved from
    // by now. A cache made for another catalog, profile or table is replaced, as its pins could
    // differ from those of this compilation.
    if (m_pins == nullptr || !m_pins->resolvesFor(catalog, this->profile, profiles)) {
        m_pins = std::make_shared<ResolvedPinCache>(catalog, this->profile, profiles);
    }
}

std::optional<std::string> CompileContext::profileValue(std::string_view key) const {
    return profiles.value(key, profile);
}

// The fallback covers both a missing key and text that parseDecimal() rejects, so a caller can't
// tell these two cases apart.
std::int64_t CompileContext::profileInt(std::string_view key, std::int64_t fallback) const {
    const std::optional<std::string> text = profileValue(key);
    if (!text) {
        return fallback;
    }
    return parseDecimal(*text).value_or(fallback);
}

std::string CompileContext::canonicalProfile() const {
    return profiles.canonicalName(profile);
}

// Positions taken here are used by every later lookup, so adding, removing or moving blocks of
// `flat` afterwards would make them point at the wrong block. Variables created before this call
// would land in `m_otherVars`, which the assertion rules out.
void CompileContext::indexFlat(bool uniqueKeys) {
    assert(m_otherVars.empty() &&
           std::all_of(m_flatVars.begin(), m_flatVars.end(),
                       [](const OutputVars& vars) { return vars.empty(); }) &&
           "the blocks are indexed before any of them gets variables");
    // `noBlock` marks an empty slot of the key index, so no real position may reach that value.
    assert(flat.size() < noBlock && "block positions fit in 32 bits");
    m_outputs.assign(flat.size(), nullptr);
    m_flatDefs.clear();
    m_defOfBlock.resize(flat.size());
    m_threadSizes.fill(0);
    m_blockThreads.resize(flat.size());
    std::unordered_map<const BlockDef*, std::uint32_t> defs;
    for (std::size_t i = 0; i < flat.size(); ++i) {
        // The number offered is the one a new definition would get; a known definition keeps its
        // old one. Blocks with definitions A, B, A give `m_flatDefs` {A, B} and `m_defOfBlock` {0,
        // 1, 0}. A null definition is numbered like any other.
        const auto [def, added] =
            defs.try_emplace(flat[i].def, static_cast<std::uint32_t>(m_flatDefs.size()));
        if (added) {
            m_flatDefs.push_back(flat[i].def);
        }
        m_defOfBlock[i] = def->second;
        const std::int32_t thread = flat[i].thread();
        m_blockThreads[i] = thread;
        // A thread outside the header's slots is still recorded in `m_blockThreads`, but not
        // counted. Thread 1 is counted at index 0.
        if (thread >= 1 && thread <= ProgramImage::headerThreadSlots) {
            ++m_threadSizes[static_cast<std::size_t>(thread - 1)];
        }
    }
    // Emptying the slots is what makes a later search by key rebuild them, so that no position
    // from an earlier index survives.
    m_keySlots.clear();
    m_firstWithKey.clear();
    if (!uniqueKeys) {
        m_firstWithKey = indexKeys();
    }
    m_flatIndexed = true;
    // The tables go before the memory their entries live in is released; the other order would
    // leave them referring to memory already given back.
    m_flatVars.clear();
    m_varMemory->release();
    m_flatVars.reserve(flat.size());
    for (std::size_t i = 0; i < flat.size(); ++i) {
        m_flatVars.emplace_back(*m_varMemory);
    }
}

// Also fills the mutable `m_keySlots`, although the method is const, so that a const lookup can
// build the index on demand. Blocks with keys K, L, K answer {0, 1, 0}: the third block finds the
// slot taken and gets the first one's position.
std::vector<std::uint32_t> CompileContext::indexKeys() const {
    std::size_t slots = 16;
    // At least twice as many slots as blocks, and a power of two: 100 blocks get 256. The empty
    // slots end every probe in findSlot(), and the power of two lets it use a mask.
    while (slots < 2 * flat.size()) {
        slots *= 2;
    }
    m_keySlots.assign(slots, KeySlot{0, noBlock});
    std::vector<std::uint32_t> first(flat.size());
    for (std::size_t i = 0; i < flat.size(); ++i) {
        const ModuleKey key = flat[i].key();
        const std::size_t hash = ModuleKeyHash()(key);
        KeySlot& slot = m_keySlots[findSlot(key, hash)];
        if (slot.block == noBlock) {
            slot = {hashTag(hash), static_cast<std::uint32_t>(i)};
        }
        first[i] = slot.block;
    }
    return first;
}

std::size_t CompileContext::threadSize(std::int64_t thread) const {
    const bool counted = thread >= 1 && thread <= ProgramImage::headerThreadSlots;
    return counted ? m_threadSizes[static_cast<std::size_t>(thread - 1)] : 0;
}

// Linear probing from the low bits of the hash, wrapping round at the end of the table. Needs a
// built index: with no slots the mask would be meaningless.
std::size_t CompileContext::findSlot(const ModuleKey& key, std::size_t hash) const {
    const std::size_t mask = m_keySlots.size() - 1;
    std::size_t at = hash & mask;
    // The hash comes first: a block's key is read only when the hashes agree.
    while (m_keySlots[at].block != noBlock &&
           (m_keySlots[at].hash != hashTag(hash) || flat[m_keySlots[at].block].key() != key)) {
        at = (at + 1) & mask;
    }
    return at;
}

std::optional<std::size_t> CompileContext::firstWithKey(const ModuleKey& key) const {
    if (!m_flatIndexed) {
        return std::nullopt;
    }
    // indexKeys() makes 16 slots even for an empty `flat`, so an empty table can only mean that
    // the index was not built yet.
    if (m_keySlots.empty()) {
        indexKeys();
    }
    const std::uint32_t block = m_keySlots[findSlot(key, ModuleKeyHash()(key))].block;
    return block == noBlock ? std::nullopt : std::optional<std::size_t>(block);
}

std::optional<std::size_t> CompileContext::firstWithKeyAt(std::size_t position) const {
    if (!m_flatIndexed || position >= flat.size()) {
        return std::nullopt;
    }
    // With no table, every block is the first with its key and the position is its own answer.
    return m_firstWithKey.empty() ? position : m_firstWithKey[position];
}

// A position outside `flat` is not an error here; the search then goes by key.
std::optional<std::size_t> CompileContext::firstWithKey(const OutputAddress& address) const {
    if (const std::optional<std::size_t> at = firstWithKeyAt(address.flatPosition)) {
        return at;
    }
    return firstWithKey(address.key);
}

const FlatModule* CompileContext::flatModule(const ModuleKey& key) const {
    const std::optional<std::size_t> at = firstWithKey(key);
    return at ? &flat[*at] : nullptr;
}

const FlatModule* CompileContext::addressedModule(const OutputAddress& address) const {
    const std::optional<std::size_t> at = firstWithKey(address);
    return at ? &flat[*at] : nullptr;
}

// Returns the table of the first block with the key, so that blocks with equal keys write to one
// table.
CompileContext::OutputVars& CompileContext::outputVars(const ModuleKey& key) {
    if (const std::optional<std::size_t> at = firstWithKey(key)) {
        return m_flatVars[*at];
    }
    return m_otherVars.try_emplace(key, *m_varMemory).first->second;
}

// A block that lives in `flat` skips the key search; a copy of one is found by its key and reaches
// the same variables.
CompileContext::OutputVars& CompileContext::outputVars(const FlatModule& module) {
    const std::optional<std::size_t> at = flatPosition(module);
    if (const std::optional<std::size_t> first = at ? firstWithKeyAt(*at) : std::nullopt) {
        return m_flatVars[*first];
    }
    return outputVars(module.key());
}

const CompileContext::OutputVars* CompileContext::findOutputVars(const ModuleKey& key) const {
    if (const std::optional<std::size_t> at = firstWithKey(key)) {
        return &m_flatVars[*at];
    }
    auto other = m_otherVars.find(key);
    return other == m_otherVars.end() ? nullptr : &other->second;
}

const CompileContext::OutputVars* CompileContext::findOutputVars(const FlatModule& module) const {
    const std::optional<std::size_t> at = flatPosition(module);
    if (const std::optional<std::size_t> first = at ? firstWithKeyAt(*at) : std::nullopt) {
        return &m_flatVars[*first];
    }
    return findOutputVars(module.key());
}

namespace {

std::optional<VarRef> entry(const CompileContext::OutputVars* table, std::string_view out) {
    if (table == nullptr) {
        return std::nullopt;
    }
    auto found = table->find(out);
    if (found == table->end()) {
        return std::nullopt;
    }
    return found->second;
}

} // namespace

std::optional<VarRef> CompileContext::variable(const ModuleKey& key, std::string_view out) const {
    return entry(findOutputVars(key), out);
}

std::optional<VarRef> CompileContext::variable(const FlatModule& module,
                                               std::string_view out) const {
    return entry(findOutputVars(module), out);
}

std::optional<VarRef> CompileContext::variable(const OutputAddress& address) const {
    const std::optional<std::size_t> at = firstWithKey(address);
    // A key outside `flat` may still have variables of its own.
    return at ? entry(&m_flatVars[*at], address.out) : variable(address.key, address.out);
}

// The wire is read only after isWire() has confirmed that the source is one.
std::optional<VarRef> CompileContext::variable(const std::optional<Resolved>& source) const {
    if (!source || !source->isWire()) {
        return std::nullopt;
    }
    return variable(source->wire);
}

const ResolvedPins& CompileContext::resolvedPins(const QvnModule& module) {
    return m_pins->pins(module);
}

// std::less orders even pointers that do not belong to one array, which the plain comparison
// operators do not promise. That matters here because the block may be a copy stored anywhere.
std::optional<std::size_t> CompileContext::flatPosition(const FlatModule& module) const {
    // Compared as addresses: only blocks that live in `flat` itself have a position.
    const std::less<const FlatModule*> before;
    if (flat.empty() || before(&module, flat.data()) ||
        !before(&module, flat.data() + flat.size())) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(&module - flat.data());
}

const std::vector<BlockOutput>* CompileContext::knownOutputs(const FlatModule& module,
                                                             bool sameForElement) {
    const std::optional<std::size_t> at = flatPosition(module);
    // Before indexFlat() the table is empty, so no block counts as being in it.
    const bool inFlat = at && *at < m_outputs.size();
    if (inFlat && m_outputs[*at] != nullptr) {
        return m_outputs[*at];
    }
    if (!sameForElement) {
        return nullptr;
    }
    const auto element = m_elementOutputs.find(module.module().node.get());
    if (element == m_elementOutputs.end()) {
        return nullptr;
    }
    // Noted under the position too, so the next request for this block ends at the first test.
    if (inFlat) {
        m_outputs[*at] = element->second;
    }
    return element->second;
}

const std::vector<BlockOutput>& CompileContext::keepOutputs(const FlatModule& module,
                                                            std::vector<BlockOutput> outputs,
                                                            bool sameForElement) {
    const std::optional<std::size_t> at = flatPosition(module);
    if (!at || *at >= m_outputs.size()) {
        // A block from elsewhere (a copy) has no place in the table.
        return m_outputLists.emplace_back(std::move(outputs));
    }
    // A reference into the map, so assigning `last` below also updates the entry for this
    // definition.
    const std::vector<BlockOutput>*& last = m_lastOutputs[module.def];
    // Compares contents, with the latest list only. Lists X, X, Y, X for one definition store
    // three: the second X is shared, the last one is stored again. The deque never moves its
    // elements as it grows, so earlier pointers stay valid.
    if (last == nullptr || *last != outputs) {
        last = &m_outputLists.emplace_back(std::move(outputs));
    }
    m_outputs[*at] = last;
    if (sameForElement) {
        m_elementOutputs[module.module().node.get()] = last;
    }
    return *last;
}

} // namespace tarvik
