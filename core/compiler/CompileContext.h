#pragma once

#include "catalog/BlockCatalog.h"
#include "catalog/PlcProfiles.h"
#include "catalog/ResolvedPinCache.h"
#include "catalog/ResolvedPins.h"
#include "compiler/BlockOutput.h"
#include "compiler/FlatModule.h"
#include "compiler/OutputTable.h"
#include "compiler/ProgramImage.h"
#include "compiler/VarRef.h"
#include "project/QvnProject.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <memory_resource>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tarvik {

/// The working tables one compilation shares between its passes: each pass reads what the
/// earlier ones filled and adds its own. Lives for one compile() and is rebuilt by the next.
struct CompileContext {
    /// One EEPROM region a block owns.
    struct EepromRegion {
        ModuleKey key;
        std::int64_t address = 0;
        std::int64_t size = 0;
    };
    /// The variables of one flat block by output name.
    using OutputVars = OutputTable;

    /// With `pins` shared with the caller when it resolves on the same catalog, profile and
    /// table; a cache of the context's own otherwise.
    CompileContext(QvnProject project, const BlockCatalog& catalog, const PlcProfiles& profiles,
                   std::string profile, std::shared_ptr<ResolvedPinCache> pins = nullptr);

    QvnProject project;
    const BlockCatalog& catalog;
    const PlcProfiles& profiles;
    /// The project's PROFILE as written, "" when missing.
    std::string profile;

    std::vector<std::string> warnings;
    /// Errors found by the passes; the board rules add theirs after these.
    std::vector<std::string> errors;

    std::vector<FlatModule> flat;
    /// What the resolvers, name prefixes, names and pin values of `flat` refer to; kept for as
    /// long as `flat`.
    std::shared_ptr<const void> resolverData;
    /// The positions in `flat` of the blocks on the project's own pages, in program order: the
    /// passes after those blocks alone need not read every block to find them.
    std::vector<std::size_t> topBlocks;
    /// By PinKind, the most pins of that kind any block element of the project has, counted
    /// when `flat` was made: a rule on pin counts that no element breaks need not read every
    /// block.
    std::array<std::size_t, 3> mostPins{};
    /// A macro block on the project's own pages: its ID and the dotted name of each of its
    /// output pins, as `aliases` names them.
    struct TopMacro {
        std::int64_t id = 0;
        std::vector<std::string> outputNames;
    };
    /// The macro blocks on the project's own pages, in document order.
    std::vector<TopMacro> topMacros;
    /// Dotted macro output name -> the output inside the macro that feeds it.
    std::unordered_map<std::string, OutputAddress> aliases;
    /// CONSTANT_ID text -> operand word.
    std::map<std::string, std::uint16_t, std::less<>> constants;
    /// Bit pattern of a float -> its operand word.
    std::unordered_map<std::uint32_t, std::uint16_t> floatLiterals;
    std::vector<std::uint8_t> literalFloats;
    int projectFloatCount = 0;
    std::vector<EepromRegion> eeprom;
    int maxInt = 0;
    int maxLong = 0;
    int maxFloat = 0;

    /// The profile's text for a key, followed along its base profiles.
    std::optional<std::string> profileValue(std::string_view key) const;
    /// The profile's value as a decimal integer with optional sign; the fallback when it is
    /// missing, empty or anything else.
    std::int64_t profileInt(std::string_view key, std::int64_t fallback) const;
    /// The canonical name of the profile (aliases resolved).
    std::string canonicalProfile() const;

    /// Builds the tables of `flat` once it is complete, before its blocks get variables; `flat`
    /// does not change afterwards. With `uniqueKeys` (no two elements of the project share an
    /// ID, so no two flat blocks share a key) each block keeps variables of its own, and the key
    /// index waits for the first search by key, which the passes seldom make.
    void indexFlat(bool uniqueKeys);
    /// How many blocks of `flat` run in thread `thread`, counted when `flat` was indexed, for
    /// the threads a program header can start; 0 for any other.
    std::size_t threadSize(std::int64_t thread) const;
    /// By position in `flat`, the thread of each block, read when `flat` was indexed: a pass
    /// that sorts the blocks by thread then reads four bytes a block, not their scopes.
    std::span<const std::int32_t> blockThreads() const { return m_blockThreads; }
    /// Calls `visit` with each block of `flat` whose definition `wanted` accepts (nullptr for a
    /// block the catalog does not know), in program order. `wanted` is asked once per distinct
    /// definition and the blocks are picked from a small table of their definitions, so that a
    /// pass after a few types reads those blocks only, not every block of the program.
    template <class Wanted, class Visit>
    void forEachBlockOf(const Wanted& wanted, const Visit& visit) const {
        forEachPositionOf(wanted, [&](std::size_t i) { visit(flat[i]); });
    }
    /// As forEachBlockOf, for a pass that needs only the definitions: calls `visit` with the
    /// definition of each such block and reads no block.
    template <class Wanted, class Visit>
    void forEachDefinitionOf(const Wanted& wanted, const Visit& visit) const {
        forEachPositionOf(wanted, [&](std::size_t i) { visit(m_flatDefs[m_defOfBlock[i]]); });
    }
    /// Calls `visit` with each block of `flat` of that type, in program order.
    template <class Visit>
    void forEachBlockOfType(std::string_view type, const Visit& visit) const {
        forEachBlockOf([type](const BlockDef* def) { return blockType(def) == type; }, visit);
    }
    /// The first flat block with that key; nullptr when none.
    const FlatModule* flatModule(const ModuleKey& key) const;
    /// The first flat block with the address's key, found by its position when it has one.
    const FlatModule* addressedModule(const OutputAddress& address) const;

    /// The variables of a block by output name, created empty on first use; blocks with one
    /// key share them, and a key outside `flat` gets its own.
    OutputVars& outputVars(const ModuleKey& key);
    OutputVars& outputVars(const FlatModule& module);
    /// The variables under a key; nullptr for a key outside `flat` that never had any.
    const OutputVars* findOutputVars(const ModuleKey& key) const;
    const OutputVars* findOutputVars(const FlatModule& module) const;
    /// The variable of a named output; none when the block or the output has none.
    std::optional<VarRef> variable(const ModuleKey& key, std::string_view out) const;
    std::optional<VarRef> variable(const FlatModule& module, std::string_view out) const;
    /// The variable at an output address, its block found by position when it has one.
    std::optional<VarRef> variable(const OutputAddress& address) const;
    /// The variable a resolved wire brings; none for a constant or an output without one.
    std::optional<VarRef> variable(const std::optional<Resolved>& source) const;
    /// The pins the block really has on the compiler's profile, computed once per block; their
    /// help texts are left empty.
    const ResolvedPins& resolvedPins(const QvnModule& module);
    /// The outputs list of a flat block once it has been worked out; `flat` does not change
    /// after flattening, and neither does the list. With `sameForElement` (outputs that follow
    /// from the block's element alone) also the list worked out for another block with its
    /// element: the blocks of every instance of a macro have their page's elements.
    const std::vector<BlockOutput>* knownOutputs(const FlatModule& module, bool sameForElement);
    const std::vector<BlockOutput>&
    keepOutputs(const FlatModule& module, std::vector<BlockOutput> outputs, bool sameForElement);

private:
    /// One slot of the key index: the high half of a key's hash and the first block of `flat`
    /// with it. Positions in `flat` fit in 32 bits (no memory holds more blocks), so a slot is
    /// half the size and the index of a large program stays in cache.
    struct KeySlot {
        std::uint32_t hash = 0;
        std::uint32_t block = 0;
    };
    static constexpr std::uint32_t noBlock = static_cast<std::uint32_t>(-1);
    static std::uint32_t hashTag(std::size_t hash) {
        return static_cast<std::uint32_t>(static_cast<std::uint64_t>(hash) >> 32);
    }
    /// Open addressing over positions in `flat`, which holds the keys: indexing allocates
    /// once, and a search reads no node of its own. Empty until built.
    mutable std::vector<KeySlot> m_keySlots;
    /// Set by indexFlat(): from then on the blocks of `flat` are found by position and by key.
    bool m_flatIndexed = false;
    /// By position in `flat`: the position of the first block with the same key, where the
    /// variables of both live. The passes walk `flat`, so they reach them without a search.
    /// Empty when every block has a key of its own.
    std::vector<std::uint32_t> m_firstWithKey;
    /// The distinct definitions of `flat`'s blocks and, by position in `flat`, which of them
    /// each block has.
    std::vector<const BlockDef*> m_flatDefs;
    std::vector<std::uint32_t> m_defOfBlock;
    /// By thread 1-16: how many blocks of `flat` run in it.
    std::array<std::uint32_t, ProgramImage::headerThreadSlots> m_threadSizes{};
    std::vector<std::int32_t> m_blockThreads;
    /// Where the tables of `m_flatVars` and `m_otherVars` keep their entries and names: one
    /// block of memory after another, given back all at once, instead of an allocation of its
    /// own for each block's table. At a fixed address, as the tables refer to it.
    std::unique_ptr<std::pmr::monotonic_buffer_resource> m_varMemory =
        std::make_unique<std::pmr::monotonic_buffer_resource>();
    std::vector<OutputVars> m_flatVars;
    std::unordered_map<ModuleKey, OutputVars, ModuleKeyHash> m_otherVars;
    /// Each distinct pin set once: blocks of one type mostly have equal pins, and a large
    /// program would otherwise keep a copy of the labels of every block.
    std::shared_ptr<ResolvedPinCache> m_pins;
    /// For a block element whose outputs follow from the element alone: its outputs list,
    /// worked out once.
    /// Its entries live in `m_elementMemory`, given back all at once.
    std::unique_ptr<std::pmr::monotonic_buffer_resource> m_elementMemory =
        std::make_unique<std::pmr::monotonic_buffer_resource>();
    std::pmr::unordered_map<const XmlNode*, const std::vector<BlockOutput>*> m_elementOutputs{
        m_elementMemory.get()};
    /// Calls `visit` with the position in `flat` of each block whose definition `wanted`
    /// accepts; reads nothing of the blocks when no definition is accepted.
    template <class Wanted, class Visit>
    void forEachPositionOf(const Wanted& wanted, const Visit& visit) const {
        std::vector<bool> accepted;
        accepted.reserve(m_flatDefs.size());
        for (const BlockDef* def : m_flatDefs) {
            accepted.push_back(wanted(def));
        }
        if (std::find(accepted.begin(), accepted.end(), true) == accepted.end()) {
            return;
        }
        for (std::size_t i = 0; i < m_defOfBlock.size(); ++i) {
            if (accepted[m_defOfBlock[i]]) {
                visit(i);
            }
        }
    }
    /// Fills the key index with every block of `flat`; answers, by position, the first block
    /// with the same key.
    std::vector<std::uint32_t> indexKeys() const;
    /// The slot of the key with that hash, or the empty slot where it would go.
    std::size_t findSlot(const ModuleKey& key, std::size_t hash) const;
    /// The position of the first block of `flat` with that key.
    std::optional<std::size_t> firstWithKey(const ModuleKey& key) const;
    std::optional<std::size_t> firstWithKey(const OutputAddress& address) const;
    /// The same for the block at that position of `flat`; none before `flat` is indexed or
    /// for a position outside it.
    std::optional<std::size_t> firstWithKeyAt(std::size_t position) const;
    /// Position in `flat` of a block of `flat`; none for a block that is not one of them.
    std::optional<std::size_t> flatPosition(const FlatModule& module) const;

    /// By position in `flat`: the block's outputs list, nullptr until worked out. Blocks with
    /// equal lists share one, so that a large program keeps a handful of lists.
    std::vector<const std::vector<BlockOutput>*> m_outputs;
    /// The lists, at fixed addresses; also those of blocks that are not in `flat` (copies).
    std::deque<std::vector<BlockOutput>> m_outputLists;
    /// The list kept last for a definition's blocks: the next one of them mostly has it too.
    std::unordered_map<const BlockDef*, const std::vector<BlockOutput>*> m_lastOutputs;
};

} // namespace tarvik
