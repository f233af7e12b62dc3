/*
 * Looks up block definitions by GUID or type, groups them by category and resolves the pins of
 * placed blocks. Definitions of the resource and the templates sit in one vector, resource first,
 * with a map of pointers into it; lookups ask an extension source only when these have no match.
 * The shared catalog is built under a mutex on first use and then read through an atomic pointer,
 * so templates have to be registered earlier, while the extension source can be exchanged later.
 * The load hook uses that catalog to complete projects as they are read.
 */
#include "catalog/BlockCatalog.h"

#include "Resources.h"
#include "catalog/BlockCatalogLoader.h"
#include "catalog/ResourceError.h"
#include "project/ProjectLoadHooks.h"
#include "project/QvnProject.h"

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <atomic>
#include <cassert>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <tuple>

namespace tarvik {

namespace {

// Changes only a to z; other bytes, including UTF-8 sequences, stay as they are, and no locale is
// involved.
std::string upperCased(std::string_view text) {
    std::string upper(text);
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return upper;
}

/// The NFC form as UTF-8: comparing these bytes orders texts by code points, and canonically
/// equivalent spellings (a precomposed "č" and "c" + caron) become equal.
std::string normalizedKey(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    icu::UnicodeString source = icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    // Should ICU fail, the text goes on unnormalised, so grouping still works but tells equivalent
    // spellings apart.
    icu::UnicodeString normalized = U_SUCCESS(status) ? nfc->normalize(source, status) : source;
    std::string key;
    (U_SUCCESS(status) ? normalized : source).toUTF8String(key);
    return key;
}

/// What shared() is built from, and the catalog once built.
struct SharedCatalog {
    std::mutex mutex;
    std::vector<BlockDef> templates;
    ExtensionSource* extensions = nullptr;
    std::unique_ptr<BlockCatalog> catalog;
    // Set only once the catalog is complete; shared() reads it without the mutex.
    std::atomic<const BlockCatalog*> published{nullptr};
};

SharedCatalog& sharedCatalog() {
    // Built on the first call, so code running during static initialisation can already register
    // templates.
    static SharedCatalog state;
    return state;
}

std::vector<BlockDef> readResource() {
    const std::filesystem::path path = resourcePath("blocks.json");
    std::ifstream file(path, std::ios::binary);
    if (!file.is_open()) {
        throw ResourceError::missing(path.string());
    }
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad()) {
        throw ResourceError::missing(path.string());
    }
    return loadBlockDefs(text, path.string());
}

} // namespace

BlockCatalog::BlockCatalog(std::vector<BlockDef> resourceBlocks,
                           std::vector<BlockDef> templateBlocks, ExtensionSource* extensions)
    : m_baseBlocks(std::move(resourceBlocks)), m_resourceCount(m_baseBlocks.size()),
      m_extensions(extensions) {
    // The append may reallocate the vector, so it has to come before indexOwnBlocks() stores
    // pointers to the elements; m_baseBlocks must not grow afterwards.
    std::move(templateBlocks.begin(), templateBlocks.end(), std::back_inserter(m_baseBlocks));
    indexOwnBlocks();
}

// Moving a vector hands over its buffer, so the pointers in m_byGUID keep pointing at valid
// elements. The atomic cannot be moved, hence the load.
BlockCatalog::BlockCatalog(BlockCatalog&& other) noexcept
    : m_baseBlocks(std::move(other.m_baseBlocks)), m_resourceCount(other.m_resourceCount),
      m_byGUID(std::move(other.m_byGUID)), m_extensions(other.m_extensions.load()) {}

void BlockCatalog::indexOwnBlocks() {
    for (const BlockDef& def : m_baseBlocks) {
        // emplace leaves an existing key alone: a template that repeats a resource GUID stays in
        // m_baseBlocks but is not found by GUID.
        m_byGUID.emplace(upperCased(def.guid), &def);
    }
}

const BlockCatalog& BlockCatalog::shared() {
    SharedCatalog& state = sharedCatalog();
    // The acquire load pairs with the release store below, so a thread that sees the pointer also
    // sees the finished catalog.
    if (const BlockCatalog* catalog = state.published.load(std::memory_order_acquire)) {
        return *catalog;
    }
    std::lock_guard lock(state.mutex);
    if (!state.catalog) {
        // A failed read leaves nothing behind, so the next call reports the fault again.
        state.catalog =
            std::make_unique<BlockCatalog>(readResource(), state.templates, state.extensions);
        state.published.store(state.catalog.get(), std::memory_order_release);
    }
    return *state.catalog;
}

void BlockCatalog::registerTemplateDefs(std::vector<BlockDef> defs) {
    SharedCatalog& state = sharedCatalog();
    std::lock_guard lock(state.mutex);
    assert(!state.catalog && "template definitions must be registered before the first shared()");
    std::move(defs.begin(), defs.end(), std::back_inserter(state.templates));
}

void BlockCatalog::setSharedExtensionSource(ExtensionSource* source) {
    SharedCatalog& state = sharedCatalog();
    std::lock_guard lock(state.mutex);
    // Kept for a catalog still to be built and handed to one that exists; holding the mutex keeps
    // a build from slipping in between. The pointer is not owned.
    state.extensions = source;
    if (state.catalog) {
        state.catalog->setExtensionSource(source);
    }
}

BlockCatalog BlockCatalog::fromJson(std::string_view json, std::string_view fileName) {
    return BlockCatalog(loadBlockDefs(json, fileName));
}

const BlockDef* BlockCatalog::ownBlock(std::string_view guid) const {
    // Every block of every project is looked up, nearly always by a GUID already in upper
    // case, which needs no copy.
    const bool upper =
        std::none_of(guid.begin(), guid.end(), [](char c) { return c >= 'a' && c <= 'z'; });
    // std::less<> lets the map search by string_view without building a string.
    auto found = upper ? m_byGUID.find(guid) : m_byGUID.find(upperCased(guid));
    return found == m_byGUID.end() ? nullptr : found->second;
}

const BlockDef* BlockCatalog::block(std::string_view guid) const {
    if (guid.empty()) {
        return nullptr;
    }
    if (const BlockDef* own = ownBlock(guid)) {
        return own;
    }
    // Read once into a local, so the test and the call use the same source even if another thread
    // replaces it.
    ExtensionSource* extensions = m_extensions.load();
    return extensions != nullptr ? extensions->definition(upperCased(guid)) : nullptr;
}

const BlockDef* BlockCatalog::blockOfType(std::string_view type) const {
    for (const BlockDef& def : m_baseBlocks) {
        if (def.type == type) {
            return &def;
        }
    }
    ExtensionSource* extensions = m_extensions.load();
    if (extensions == nullptr) {
        return nullptr;
    }
    // One install's list, which stays put after the next install replaces it.
    for (const BlockDef& def : extensions->defs()) {
        if (def.type == type) {
            return &def;
        }
    }
    return nullptr;
}

std::vector<BlockDef> BlockCatalog::allBlocks() const {
    std::vector<BlockDef> all = m_baseBlocks;
    if (ExtensionSource* extensions = m_extensions.load()) {
        const std::vector<BlockDef>& defs = extensions->defs();
        all.insert(all.end(), defs.begin(), defs.end());
    }
    return all;
}

std::vector<BlockCatalog::Group> BlockCatalog::groups() const {
    struct Entry {
        std::string categoryKey;
        std::string typeKey;
        BlockDef def;
    };
    std::vector<Entry> entries;
    // allBlocks() returns copies, which may be moved from.
    for (BlockDef& def : allBlocks()) {
        if (!def.category.empty()) {
            std::string categoryKey = normalizedKey(def.category);
            std::string typeKey = normalizedKey(def.type);
            entries.push_back({std::move(categoryKey), std::move(typeKey), std::move(def)});
        }
    }
    // Stable, so a base block keeps its place before an extension block of the same type.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        // The order is by the bytes of the keys: "Z" comes before "a".
        return std::tie(a.categoryKey, a.typeKey) < std::tie(b.categoryKey, b.typeKey);
    });
    std::vector<Group> groups;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (i == 0 || entries[i].categoryKey != entries[i - 1].categoryKey) {
            // Named in its NFC spelling: the group may mix canonically equal spellings.
            groups.emplace_back(entries[i].categoryKey, std::vector<BlockDef>());
        }
        // Only def is moved out; categoryKey stays, as the next round compares with it.
        groups.back().second.push_back(std::move(entries[i].def));
    }
    return groups;
}

const std::map<std::string, std::vector<std::string>, std::less<>>& BlockCatalog::addonProfiles() {
    static const std::map<std::string, std::vector<std::string>, std::less<>> profiles = {
        {"cutebot-pro", {"Tarvik micro:bit"}}};
    return profiles;
}

ResolvedPins BlockCatalog::resolvedPins(const QvnModule& module, std::string_view profile,
                                        const PlcProfiles* profiles) const {
    const std::string_view guid = module.guid();
    const BlockDef* own = ownBlock(guid);
    // block() would look for an own block again.
    const BlockDef* def = guid.empty() ? nullptr : own != nullptr ? own : block(guid);
    // Templates follow the resource blocks in m_baseBlocks: with 3 resource blocks, an own block
    // at index 3 or higher is a template.
    bool isTemplate =
        own != nullptr && static_cast<std::size_t>(own - m_baseBlocks.data()) >= m_resourceCount;
    // Macro calls, templates and extension blocks carry their own pin names and types.
    bool namedByElement = def == nullptr || own == nullptr || isTemplate || def->type == "Macro" ||
                          def->type == "Macro IO";
    return resolvePins(module, def, namedByElement ? PinNaming::element : PinNaming::definition,
                       profile, profiles);
}

void BlockCatalog::normalizeProject(QvnProject& project) const {
    // Looked up without section(), which would add a MODULES element to a project without one.
    XmlNodePtr modules = project.root()->child("MODULES");
    if (!modules) {
        return;
    }
    // Groups are appended to the MODULE, not to the list being walked, so the loop stays valid.
    // Existing groups keep their place and content, so a second run adds nothing.
    for (const XmlNodePtr& node : modules->children) {
        if (node->name != "MODULE" || block(node->attribute("GUID").value_or("")) == nullptr) {
            continue;
        }
        for (const char* group : {"IN_PINS", "PARAM_PINS", "OUT_PINS"}) {
            if (!node->child(group)) {
                node->append(XmlNode::make(group));
            }
        }
    }
}

void BlockCatalog::installLoadHook() {
    // shared() runs when a project is read, not here, so installing the hook does not load the
    // catalog yet.
    ProjectLoadHooks::addPostRead([](QvnProject& project) { shared().normalizeProject(project); });
}

} // namespace tarvik
