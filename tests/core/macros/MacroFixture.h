#pragma once

// The shipped block catalog with the template definitions, and small helpers for macro pages.

#include "Resources.h"
#include "catalog/BlockCatalog.h"
#include "macros/BuiltinMacros.h"
#include "project/QvnProject.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik::testing {

/// blocks.json as shipped, followed by the built-in template definitions: the catalog the
/// program runs with.
inline const BlockCatalog& shippedCatalog() {
    static const BlockCatalog catalog = [] {
        std::ifstream file(resourcePath("blocks.json"), std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        std::vector<BlockDef> templates;
        for (const auto& t : BuiltinMacros::templates()) {
            templates.push_back(t.blockDef());
        }
        return BlockCatalog(BlockCatalog::fromJson(text, "blocks.json").baseBlocks(),
                            std::move(templates));
    }();
    return catalog;
}

inline QvnProject emptyProject() {
    return QvnProject(QvnProject::newProjectRoot(std::nullopt));
}

inline const BuiltinMacros::Template& builtin(std::string_view name) {
    auto list = BuiltinMacros::templates();
    return *std::find_if(list.begin(), list.end(),
                         [&](const BuiltinMacros::Template& t) { return t.name == name; });
}

/// Places an instance of a built-in template on "List 1".
inline QvnModule placeInstance(QvnProject& project, std::string_view name, PagePoint at = {}) {
    return *BuiltinMacros::addInstance(builtin(name), project, "List 1", at, shippedCatalog());
}

/// The blocks of a page in the order they were placed (by ID).
inline std::vector<QvnModule> blocksOnPage(QvnProject& project, std::string_view page) {
    std::vector<QvnModule> blocks;
    for (const auto& block : project.modules()) {
        if (block.page() == page) {
            blocks.push_back(block);
        }
    }
    std::sort(blocks.begin(), blocks.end(),
              [](const QvnModule& a, const QvnModule& b) { return a.id() < b.id(); });
    return blocks;
}

/// The first page with that caption.
inline std::optional<QvnPage> findPage(QvnProject& project, std::string_view caption) {
    for (const auto& page : project.pages()) {
        if (page.caption() == caption) {
            return page;
        }
    }
    return std::nullopt;
}

inline std::vector<std::string> pageCaptions(QvnProject& project) {
    std::vector<std::string> captions;
    for (const auto& page : project.pages()) {
        captions.push_back(page.caption());
    }
    return captions;
}

/// Extension templates held by the test, noting what was asked.
class FakeExtensions : public BuiltinMacros::ExtensionTemplates {
public:
    std::vector<BuiltinMacros::Template> list;
    std::vector<std::string> askedGUIDs;
    std::vector<std::string> askedNames;
    std::optional<BuiltinMacros::Template> templateWithGUID(std::string_view guid) override {
        askedGUIDs.emplace_back(guid);
        for (const auto& t : list) {
            std::string upper = t.guid;
            std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
            if (upper == guid) {
                return t;
            }
        }
        return std::nullopt;
    }
    std::optional<BuiltinMacros::Template> templateNamed(std::string_view name) override {
        askedNames.emplace_back(name);
        for (const auto& t : list) {
            if (t.name == name) {
                return t;
            }
        }
        return std::nullopt;
    }
};

/// Installs fake extension templates for the life of the object.
class ScopedExtensions {
public:
    explicit ScopedExtensions(FakeExtensions& fake) { BuiltinMacros::setExtensionTemplates(&fake); }
    ~ScopedExtensions() { BuiltinMacros::setExtensionTemplates(nullptr); }
    ScopedExtensions(const ScopedExtensions&) = delete;
    ScopedExtensions& operator=(const ScopedExtensions&) = delete;
};

} // namespace tarvik::testing
