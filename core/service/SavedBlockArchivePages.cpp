#include "service/SavedBlockArchivePages.h"

#include "project/MacroIO.h"

#include <algorithm>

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

std::vector<std::string> calledMacros(const std::vector<QvnModule>& modules,
                                      std::string_view caption, const CatalogView& catalog) {
    std::vector<std::string> called;
    for (const QvnModule& module : modules) {
        const std::string* page = module.node->findAttribute("PAGE");
        if (page == nullptr || *page != caption || macroIOKind(module, catalog)) {
            continue;
        }
        if (const std::string* macro = module.node->findAttribute("MACRO_NAME")) {
            called.push_back(*macro);
        }
    }
    return called;
}

void removeFirstAttribute(XmlNode& node, std::string_view name) {
    const auto it = std::ranges::find_if(node.attributes,
                                         [&](const XmlAttribute& a) { return a.first == name; });
    if (it != node.attributes.end()) {
        node.attributes.erase(it);
    }
}

} // namespace tarvik::SavedBlockArchive
