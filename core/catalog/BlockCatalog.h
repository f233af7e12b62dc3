#pragma once

#include "catalog/BlockDef.h"
#include "catalog/ExtensionSource.h"
#include "catalog/ResolvedPins.h"
#include "project/CatalogView.h"
#include "project/QvnModule.h"

#include <atomic>
#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarvik {

class QvnProject;

/// The block catalog: the shipped block types and the built-in templates, plus the blocks of
/// installed extensions found through an ExtensionSource. Read-only after creation.
class BlockCatalog : public CatalogView {
public:
    /// One palette group: a category and its blocks.
    using Group = std::pair<std::string, std::vector<BlockDef>>;

    /// A catalog of the resource's definitions followed by the template definitions; the
    /// extension source may be nullptr (no extensions).
    explicit BlockCatalog(std::vector<BlockDef> resourceBlocks,
                          std::vector<BlockDef> templateBlocks = {},
                          ExtensionSource* extensions = nullptr);
    BlockCatalog(BlockCatalog&& other) noexcept;
    BlockCatalog(const BlockCatalog&) = delete;
    BlockCatalog& operator=(const BlockCatalog&) = delete;
    BlockCatalog& operator=(BlockCatalog&&) = delete;

    /// The process-wide catalog, read once from the blocks.json resource on first use (safe
    /// under concurrent first use) with the registered template definitions appended. Throws
    /// ResourceError naming the file and line when the resource is missing or damaged (and
    /// again on the next call).
    static const BlockCatalog& shared();
    /// Adds the built-in template definitions that shared() appends to its base blocks. Call
    /// it at start-up before shared() is first used: a catalog once created never changes, so
    /// later registrations would not reach it.
    static void registerTemplateDefs(std::vector<BlockDef> defs);
    /// Sets the extension source of shared(); safe at any time, nullptr removes it.
    static void setSharedExtensionSource(ExtensionSource* source);

    /// Reads the blocks.json layout; throws ResourceError naming the file and line.
    static BlockCatalog fromJson(std::string_view json, std::string_view fileName);

    /// The own definitions: the resource's in resource order, then the templates.
    const std::vector<BlockDef>& baseBlocks() const { return m_baseBlocks; }
    /// The own definitions by upper-cased GUID (the first of a GUID wins).
    const std::map<std::string, const BlockDef*, std::less<>>& byGUID() const { return m_byGUID; }
    /// The extension source; nullptr when there is none.
    ExtensionSource* extensions() const { return m_extensions.load(); }
    void setExtensionSource(ExtensionSource* source) { m_extensions.store(source); }

    /// The definition of a GUID in any letter case: own blocks first, then the extension
    /// source under its lock; nullptr for an unknown or empty GUID.
    const BlockDef* block(std::string_view guid) const override;
    /// The first definition, own blocks then extension blocks, whose type equals the name.
    const BlockDef* blockOfType(std::string_view type) const override;
    /// An own definition only; extension blocks are not consulted.
    const BlockDef* ownBlock(std::string_view guid) const;
    /// The base blocks followed by the extension definitions (copied under the lock).
    std::vector<BlockDef> allBlocks() const;
    /// The blocks with a non-empty category grouped by category: groups ascending by category,
    /// blocks ascending by type, both by code points after NFC normalisation.
    std::vector<Group> groups() const;
    /// Add-on id -> the profiles its blocks run on.
    static const std::map<std::string, std::vector<std::string>, std::less<>>& addonProfiles();

    /// The pins a placed block really has on a profile; never fails, also for unknown blocks.
    /// The profile table names SystemCmd parameters (nullptr = the shared table).
    ResolvedPins resolvedPins(const QvnModule& module, std::string_view profile,
                              const PlcProfiles* profiles = nullptr) const;

    /// Gives every block of a known type its three pin groups (created empty when missing);
    /// changes nothing else.
    void normalizeProject(QvnProject& project) const;
    /// Registers normalizeProject with the shared catalog as a step of every project read.
    /// Call it once at start-up, after the template and extension steps, which it must follow.
    static void installLoadHook();

private:
    void indexOwnBlocks();

    std::vector<BlockDef> m_baseBlocks;
    /// How many of m_baseBlocks come from the resource; the rest are templates.
    std::size_t m_resourceCount = 0;
    std::map<std::string, const BlockDef*, std::less<>> m_byGUID;
    std::atomic<ExtensionSource*> m_extensions;
};

} // namespace tarvik
