#include "canvas/MacroRecursion.h"

#include <set>
#include <string>
#include <vector>

namespace tarvik {

bool macroWouldRecurse(QvnProject& project, std::string_view macro, std::string_view page,
                       const CatalogView& catalog) {
    if (!page.starts_with('*')) {
        return false;
    }
    const std::string_view target = page.substr(1);
    const std::vector<QvnModule> modules = project.modules();
    std::set<std::string, std::less<>> visited{std::string(macro)};
    std::vector<std::string> pending{std::string(macro)};
    while (!pending.empty()) {
        const std::string caption = "*" + pending.back();
        pending.pop_back();
        for (const QvnModule& module : modules) {
            if (module.node->attribute("PAGE").value_or("") != caption ||
                module.hasBlockType("Macro IO", catalog)) {
                continue;
            }
            const auto used = module.node->attribute("MACRO_NAME");
            if (!used || used->empty()) {
                continue;
            }
            if (*used == target) {
                return true;
            }
            if (visited.insert(*used).second) {
                pending.push_back(*used);
            }
        }
    }
    return false;
}

} // namespace tarvik
