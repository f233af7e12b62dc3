// Restoring after a read: the macro pages written for templates go, and the "Macro" blocks
// that called them become template instances again.
#include "macros/BuiltinMacros.h"

#include <set>
#include <utility>

namespace tarvik::BuiltinMacros {

namespace {

/// The pages of the project, read without adding a PAGES section to a project that has none:
/// a read must not change what a project without templates writes.
std::vector<QvnPage> existingPages(const QvnProject& project) {
    std::vector<QvnPage> pages;
    if (XmlNodePtr section = project.root()->child("PAGES")) {
        for (const XmlNodePtr& page : section->childrenNamed("PAGE")) {
            pages.push_back(QvnPage{page});
        }
    }
    return pages;
}

} // namespace

void restoreInstances(QvnProject& project, const CatalogView& catalog) {
    std::vector<std::pair<std::string, Template>> restored;
    std::set<std::string, std::less<>> removed;
    std::vector<QvnPage> pages = existingPages(project);
    for (const QvnPage& page : pages) {
        auto mark = page.node->attribute(macroAttribute);
        if (!page.isMacro() || !mark) {
            continue;
        }
        auto legacy = legacyNames().find(*mark);
        std::optional<Template> t =
            templateNamed(legacy != legacyNames().end() ? legacy->second : *mark);
        if (!t) {
            continue;
        }
        std::string caption = page.caption();
        restored.emplace_back(caption.substr(1), std::move(*t));
        removed.insert(caption);
        // Part pages carry the stored mark, not the name it maps to.
        for (const QvnPage& part : pages) {
            if (part.node->attribute(partAttribute) == *mark) {
                removed.insert(part.caption());
            }
        }
    }
    if (restored.empty()) {
        return;
    }
    std::vector<QvnModule> modules = project.modules();
    for (const auto& [name, t] : restored) {
        for (const QvnModule& block : modules) {
            if (block.node->attribute("MACRO_NAME") != name || removed.contains(block.page()) ||
                macroIOKind(block, catalog)) {
                continue;
            }
            block.node->setAttribute(t.guid, "GUID");
            block.node->removeAttribute("MACRO_NAME");
        }
    }
    for (const QvnPage& page : pages) {
        if (std::string caption = page.caption(); removed.contains(caption)) {
            project.removePage(caption);
        }
    }
}

} // namespace tarvik::BuiltinMacros
