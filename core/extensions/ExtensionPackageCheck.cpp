// The checks an extension package passes before its blocks enter the block library.
#include "extensions/PackageCheck.h"

#include "catalog/BlockCatalog.h"
#include "extensions/GuidOrder.h"
#include "macros/BuiltinMacros.h"
#include "project/MacroIO.h"
#include "service/SavedBlockArchivePages.h"

#include <array>
#include <cctype>
#include <exception>
#include <set>
#include <unordered_map>

namespace tarvik {

namespace {

using Problem = ExtensionPackage::Problem;
using Kind = Problem::Kind;

// Checks the exact form in one pass. The 38 characters are 2 braces, 32 hex digits and 4 hyphens,
// and letters of either case pass. The size test must come first: it keeps front() and back() off
// an empty text and every later index in range.
bool isGuidForm(std::string_view guid) {
    static constexpr std::array<std::size_t, 5> groups{8, 4, 4, 4, 12};
    if (guid.size() != 38 || guid.front() != '{' || guid.back() != '}') {
        return false;
    }
    // Starts behind the opening brace. The group lengths put the hyphens at positions 9, 14, 19
    // and 24, and the walk ends at 37, on the closing brace already tested.
    std::size_t at = 1;
    for (std::size_t group = 0; group < groups.size(); ++group) {
        if (group > 0 && guid[at++] != '-') {
            return false;
        }
        for (std::size_t k = 0; k < groups[group]; ++k, ++at) {
            // The cast matters because std::isxdigit is undefined for negative values, which a
            // plain char can hold for bytes above 127.
            if (!std::isxdigit(static_cast<unsigned char>(guid[at]))) {
                return false;
            }
        }
    }
    return true;
}

/// Only space separators and tabs: trimmed from both ends, nothing would be left. A line
/// break is no blank here.
bool isBlank(std::string_view text) {
    // UTF-8 sequences of one to three bytes. None is the start of another, so the order in the
    // table does not affect the match.
    static constexpr std::string_view blanks[] = {"\t",           " ",
                                                  "\xC2\xA0",     "\xE1\x9A\x80",
                                                  "\xE2\x80\x80", "\xE2\x80\x81",
                                                  "\xE2\x80\x82", "\xE2\x80\x83",
                                                  "\xE2\x80\x84", "\xE2\x80\x85",
                                                  "\xE2\x80\x86", "\xE2\x80\x87",
                                                  "\xE2\x80\x88", "\xE2\x80\x89",
                                                  "\xE2\x80\x8A", "\xE2\x80\xAF",
                                                  "\xE2\x81\x9F", "\xE3\x80\x80"};
    // Strips one whole blank per round, so a tab followed by a space takes two rounds and gives
    // true. Empty text is blank as well, without entering the loop.
    while (!text.empty()) {
        const auto blank =
            std::ranges::find_if(blanks, [&](std::string_view b) { return text.starts_with(b); });
        if (blank == std::end(blanks)) {
            return false;
        }
        text.remove_prefix(blank->size());
    }
    return true;
}

// Turns any std::exception from reading the project into an empty result, which checkPackage
// reports as badLibrary. The view borrows the bytes, so they must stay alive during the read.
std::optional<QvnProject> readLibrary(const std::vector<std::uint8_t>& bytes) {
    try {
        return QvnProject::read(
            std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

/// The library's macro pages and the walks over them, each worked out once per name: a package
/// of many blocks that use each other asks for the same walks again and again. What the checks
/// need of each placed block is worked out once too, by GUID, since pages use few block types.
class LibraryPages {
public:
    /// One block placed on a macro page.
    struct Placed {
        // Null in the entries cached per GUID; the constructor fills it in for each placed block.
        XmlNodePtr node;
        /// The catalog's "Macro IO" block.
        bool macroIO = false;
        /// Neither one of the catalog's own blocks nor one of the package's.
        bool unknown = false;
        /// The package's block of that GUID (the first block keeps a GUID), or none.
        const std::string* packageBlock = nullptr;
    };

    // Sorts out every placed block up front, so that later queries only read the result.
    // packageGuids must hold upper-cased GUIDs. The blocks and the catalog must outlive this
    // object, which keeps pointers to the block names and a reference to the catalog.
    LibraryPages(QvnProject& library, const std::vector<ExtensionBlock>& blocks,
                 const std::set<std::string, std::less<>>& packageGuids,
                 const BlockCatalog& catalog)
        : m_pages(SavedBlockArchive::macroPageBlocks(library)), m_catalog(catalog) {
        std::unordered_map<std::string, const std::string*, GuidHash, GuidEqual> blockByGuid;
        for (const ExtensionBlock& block : blocks) {
            // emplace leaves an existing entry alone, so of two blocks whose GUIDs differ only in
            // letter case the first one keeps the GUID.
            blockByGuid.emplace(block.guid, &block.name);
        }
        // Keyed by the GUID exactly as written. Two spellings of one GUID get an entry each, with
        // equal findings, because the lookups in the package and for unknown blocks disregard
        // case.
        std::unordered_map<std::string, Placed> byGuid;
        for (const auto& [caption, nodes] : m_pages) {
            // The subscript creates the entry even when the page has no nodes, so hasPage also
            // finds an empty page.
            std::vector<Placed>& placed = m_placed[caption];
            placed.reserve(nodes.size());
            for (const XmlNodePtr& node : nodes) {
                const std::string_view guid = QvnModule{node}.guid();
                auto known = byGuid.find(std::string(guid));
                if (known == byGuid.end()) {
                    const BlockDef* def = catalog.block(guid);
                    const std::string upper = upperCasedGuid(guid);
                    // The hash and equality are transparent, so this lookup takes the view
                    // directly and needs no temporary string.
                    const auto block = blockByGuid.find(guid);
                    known =
                        byGuid
                            .emplace(std::string(guid),
                                     Placed{.node = nullptr,
                                            .macroIO = def != nullptr && def->type == "Macro IO",
                                            .unknown = !catalog.byGUID().contains(upper) &&
                                                       !packageGuids.contains(upper),
                                            .packageBlock = block != blockByGuid.end()
                                                                ? block->second
                                                                : nullptr})
                            .first;
                }
                // Works on a copy, so the cached entry stays free of a node and can serve the next
                // block with the same GUID.
                Placed entry = known->second;
                entry.node = node;
                placed.push_back(std::move(entry));
            }
        }
    }

    bool hasPage(std::string_view name) const { return m_placed.contains("*" + std::string(name)); }

    // The macro must have a page: the lookup result is dereferenced without a test. The name comes
    // without the leading "*", which is added here.
    const std::vector<Placed>& blocksOn(std::string_view macro) const {
        return m_placed.find("*" + std::string(macro))->second;
    }

    /// The macro and the macros its page calls, transitively, breadth first.
    const std::vector<std::string>& required(const std::string& name) {
        auto known = m_required.find(name);
        if (known == m_required.end()) {
            known =
                m_required.emplace(name, SavedBlockArchive::walkMacros(name, m_pages, m_catalog))
                    .first;
        }
        return known->second;
    }

    /// The package's blocks placed on the pages the block needs, by name.
    const std::vector<std::string>& usedBlocks(const std::string& name) {
        // The result may name a block more than once and may contain the name asked for, which is
        // how a block placed on its own page shows up in usesItself.
        auto known = m_used.find(name);
        if (known != m_used.end()) {
            return known->second;
        }
        std::vector<std::string> used;
        for (const std::string& macro : required(name)) {
            for (const Placed& placed : blocksOn(macro)) {
                if (placed.packageBlock != nullptr) {
                    used.push_back(*placed.packageBlock);
                }
            }
        }
        return m_used.emplace(name, std::move(used)).first->second;
    }

    /// The page's interface from its "Macro IO" blocks, a later block of a kind replacing an
    /// earlier one; read from the page's own blocks instead of the whole project.
    MacroInterface interface(std::string_view name) const {
        // A kind without a block on the page leaves its pin list empty. Pins are replaced and not
        // merged: after an inputs block with three pins, a later one with a single pin leaves one
        // input.
        MacroInterface result;
        for (const Placed& placed : blocksOn(name)) {
            if (!placed.macroIO) {
                continue;
            }
            const QvnModule block{placed.node};
            if (const auto kind = macroIOKind(block, m_catalog)) {
                (*kind == MacroIOKind::inputs    ? result.inputs
                 : *kind == MacroIOKind::outputs ? result.outputs
                                                 : result.params) = macroIOPins(block);
            }
        }
        return result;
    }

private:
    SavedBlockArchive::MacroPageBlocks m_pages;
    std::map<std::string, std::vector<Placed>, std::less<>> m_placed;
    const BlockCatalog& m_catalog;
    // Callers hold references into this map and m_used while further names are added. That works
    // because std::map never moves its elements; a container that relocates them would break
    // usesItself.
    std::map<std::string, std::vector<std::string>, std::less<>> m_required;
    std::map<std::string, std::vector<std::string>, std::less<>> m_used;
};

bool takenByTarvik(const ExtensionBlock& block, const BlockCatalog& catalog,
                   const std::set<std::string, std::less<>>& ownNames) {
    return catalog.ownBlock(block.guid) != nullptr || ownNames.contains(block.name);
}

// Walks the graph of package blocks from the blocks this one uses, not from the block itself, so
// meeting the name again proves a cycle. If A uses B and B uses A, pending goes from B to A and
// the result is true.
bool usesItself(const std::string& name, LibraryPages& pages) {
    std::vector<std::string> pending = pages.usedBlocks(name);
    std::set<std::string, std::less<>> visited;
    while (!pending.empty()) {
        const std::string next = std::move(pending.back());
        pending.pop_back();
        if (next == name) {
            return true;
        }
        // Expanding each block once ends the walk on loops that do not include the name. If A uses
        // B, while B and C use each other, the walk for A stops with false and the cycle is
        // reported for B and C.
        if (visited.insert(next).second) {
            const std::vector<std::string>& used = pages.usedBlocks(next);
            pending.insert(pending.end(), used.begin(), used.end());
        }
    }
    return false;
}

} // namespace

std::string ExtensionPackage::Problem::description() const {
    switch (kind) {
    case Kind::missingPage:
        return "no page *" + name + " in the library";
    case Kind::badGuid:
        return name + ": the guid is not {8-4-4-4-12}";
    case Kind::duplicate:
        return name + ": name or guid used twice";
    case Kind::takenByTarvik:
        return name + ": the name or guid is Tarvik's own block";
    case Kind::unknownBlock:
        return name + " uses a block Tarvik does not know (" + guid + ")";
    case Kind::cycle:
        return name + " uses itself";
    case Kind::noInterface:
        return name + " has no Macro IO block";
    case Kind::badCategory:
        return name + ": empty category";
    case Kind::noLibrary:
        return "macros without a library project";
    case Kind::badLibrary:
        return "the library project does not load";
    }
    // Reached only if kind holds a value outside the enumeration, since every enumerator returns
    // above.
    return {};
}

std::vector<ExtensionPackage::Problem>
ExtensionPackage::problems(const BlockCatalog& catalog) const {
    // Keeps the problems alone and drops the library and interfaces. A caller that needs those
    // should use checkPackage directly, which avoids reading the library twice.
    return checkPackage(*this, catalog).problems;
}

PackageCheck checkPackage(const ExtensionPackage& package, const BlockCatalog& catalog) {
    PackageCheck check;
    // Without blocks there is nothing to register, so the library is not even decoded and a broken
    // one goes unreported.
    if (!package.macros || package.macros->empty()) {
        return check;
    }
    const std::optional<std::vector<std::uint8_t>> bytes = package.libraryData();
    // Covers a library that is absent as well as one that is not valid Base64; both end as
    // noLibrary.
    if (!bytes) {
        check.problems.push_back({.kind = Kind::noLibrary, .name = {}, .guid = {}});
        return check;
    }
    check.library = readLibrary(*bytes);
    if (!check.library) {
        check.problems.push_back({.kind = Kind::badLibrary, .name = {}, .guid = {}});
        return check;
    }

    const std::vector<ExtensionBlock>& blocks = *package.macros;
    std::set<std::string, std::less<>> ownNames;
    for (const BuiltinMacros::Template& t : BuiltinMacros::templates()) {
        ownNames.insert(t.name);
    }
    for (const BlockDef& def : catalog.baseBlocks()) {
        ownNames.insert(def.type);
    }
    // Must be complete before the pages are sorted out, because a page may use a package block
    // that is listed further down.
    std::set<std::string, std::less<>> packageGuids;
    for (const ExtensionBlock& block : blocks) {
        packageGuids.insert(upperCasedGuid(block.guid));
    }
    LibraryPages pages(*check.library, blocks, packageGuids, catalog);
    std::set<std::string, std::less<>> seenNames;
    std::set<std::string, std::less<>> seenGuids;
    const auto problem = [&](Kind kind, std::string name, std::string guid = {}) {
        check.problems.push_back({.kind = kind, .name = std::move(name), .guid = std::move(guid)});
    };

    // The checks do not exclude each other, so one block can add several problems. Only a missing
    // page ends its checks early.
    for (const ExtensionBlock& block : blocks) {
        if (!isGuidForm(block.guid)) {
            problem(Kind::badGuid, block.name);
        }
        // A GUID is recorded only for a block whose name was new.
        if (!seenNames.insert(block.name).second ||
            !seenGuids.insert(upperCasedGuid(block.guid)).second) {
            // Added once even when both name and GUID repeat. The first block to hold them gets no
            // such problem.
            problem(Kind::duplicate, block.name);
        }
        if (takenByTarvik(block, catalog, ownNames)) {
            problem(Kind::takenByTarvik, block.name);
        }
        if (isBlank(block.category)) {
            problem(Kind::badCategory, block.name);
        }
        if (!pages.hasPage(block.name)) {
            problem(Kind::missingPage, block.name);
            // Everything below reads the block's page through blocksOn, which requires that the
            // page exists.
            continue;
        }
        const MacroInterface interface = pages.interface(block.name);
        // Judged by pins and not by blocks, so a page whose Macro IO blocks yield no pins is
        // reported too.
        if (interface.inputs.empty() && interface.params.empty() && interface.outputs.empty()) {
            problem(Kind::noInterface, block.name);
        }
        // Stored even when the interface is empty. For a repeated block name the first entry
        // stays.
        check.interfaces.emplace(block.name, interface);
        for (const std::string& macro : pages.required(block.name)) {
            for (const LibraryPages::Placed& placed : pages.blocksOn(macro)) {
                if (placed.unknown) {
                    // Names the macro whose page holds the block, which may be one called further
                    // down. Two package blocks that need the same macro each report its unknown
                    // blocks.
                    problem(Kind::unknownBlock, macro, std::string(QvnModule{placed.node}.guid()));
                }
            }
        }
        if (usesItself(block.name, pages)) {
            problem(Kind::cycle, block.name);
        }
    }
    // The library and interfaces are filled in even when problems were found, so callers must look
    // at problems before registering anything.
    return check;
}

} // namespace tarvik
