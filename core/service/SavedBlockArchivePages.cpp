/*
 * Looks up a project's pages by caption and works out which macros one macro needs. For the second
 * job, macroCaptions picks the macro pages, macroPageBlocks groups the module nodes under them,
 * and walkMacros follows the names that calledMacros reads from each group. The grouping is a
 * snapshot handed in by the caller, so it has to be built again after pages or modules change.
 */
#include "service/SavedBlockArchivePages.h"

#include "project/MacroIO.h"

#include <algorithm>
#include <deque>

namespace tarvik::SavedBlockArchive {

std::optional<QvnPage> firstPage(QvnProject& project, std::string_view caption) {
    for (const QvnPage& page : project.pages()) {
        if (page.caption() == caption) {
            return page;
        }
    }
    return std::nullopt;
}

std::set<std::string, std::less<>> pageCaptions(QvnProject& project) {
    std::set<std::string, std::less<>> captions;
    for (const QvnPage& page : project.pages()) {
        captions.insert(page.caption());
    }
    return captions;
}

std::set<std::string, std::less<>> macroCaptions(QvnProject& project) {
    std::set<std::string, std::less<>> captions = pageCaptions(project);
    std::erase_if(captions, [](const std::string& caption) { return !caption.starts_with('*'); });
    return captions;
}

MacroPageBlocks macroPageBlocks(QvnProject& project) {
    MacroPageBlocks pages;
    for (const std::string& caption : macroCaptions(project)) {
        // Indexing alone creates an empty entry, so a macro page without blocks is still found by
        // walkMacros instead of counting as missing.
        pages[caption];
    }
    for (const XmlNodePtr& node : project.section("MODULES")->children) {
        const std::string* page = node->name == "MODULE" ? node->findAttribute("PAGE") : nullptr;
        if (page == nullptr || !page->starts_with('*')) {
            continue;
        }
        // A module whose PAGE names no listed page is left out; it must not create an entry of its
        // own.
        if (const auto entry = pages.find(*page); entry != pages.end()) {
            entry->second.push_back(node);
        }
    }
    return pages;
}

std::vector<std::string> calledMacros(const std::vector<XmlNodePtr>& blocks,
                                      const CatalogView& catalog) {
    std::vector<std::string> called;
    for (const XmlNodePtr& node : blocks) {
        const std::string* macro = node->findAttribute("MACRO_NAME");
        if (macro != nullptr && !macroIOKind(QvnModule{node}, catalog)) {
            // A macro called twice is listed twice; walkMacros drops the repeats.
            called.push_back(*macro);
        }
    }
    return called;
}

std::vector<std::string> walkMacros(std::string_view name, const MacroPageBlocks& pages,
                                    const CatalogView& catalog) {
    std::deque<std::string> queue{std::string(name)};
    std::vector<std::string> result;
    while (!queue.empty()) {
        const std::string next = std::move(queue.front());
        queue.pop_front();
        // Captions carry the "*" but the queued names do not: "Foo" is looked up as "*Foo".
        const auto page = pages.find("*" + next);
        // The search in the result ends the walk when macros call each other: if A calls B and C,
        // and B calls A, the queue yields A, B, C, A and the second A is skipped. Names without a
        // page are dropped too, so an unknown starting name gives an empty result.
        if (page == pages.end() || std::ranges::find(result, next) != result.end()) {
            continue;
        }
        result.push_back(next);
        const std::vector<std::string> called = calledMacros(page->second, catalog);
        queue.insert(queue.end(), called.begin(), called.end());
    }
    return result;
}

void removeFirstAttribute(XmlNode& node, std::string_view name) {
    const auto it = std::ranges::find_if(node.attributes,
                                         [&](const XmlAttribute& a) { return a.first == name; });
    if (it != node.attributes.end()) {
        node.attributes.erase(it);
    }
}

} // namespace tarvik::SavedBlockArchive
