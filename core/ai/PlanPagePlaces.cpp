/*
 * Carries block positions across the rebuild of a page: clear records each removed block's X and Y
 * under its name, and place later writes them onto the newly built blocks. clear has to run before
 * the new blocks are built, otherwise it would remove them as well.
 */
#include "ai/PlanPagePlaces.h"

#include "project/QvnProject.h"

#include <algorithm>
#include <vector>

namespace tarvik {

PlanPagePlaces PlanPagePlaces::clear(QvnProject& project, std::string_view page,
                                     const std::set<std::int64_t>& keep) {
    PlanPagePlaces places;
    std::vector<std::int64_t> old;
    for (const QvnModule& module : project.modules()) {
        if (module.page() != page || keep.contains(module.id())) {
            continue;
        }
        const PagePoint at{module.node->intAttribute("X").value_or(0),
                           module.node->intAttribute("Y").value_or(0)};
        places.m_places[module.name()] = at;
        places.m_rightmost = std::max(places.m_rightmost.value_or(at.x), at.x);
        old.push_back(module.id());
    }
    for (const std::int64_t id : old) {
        project.removeModule(id);
    }
    return places;
}

void PlanPagePlaces::place(const QvnModule& module) const {
    const auto found = m_places.find(module.name());
    if (found != m_places.end()) {
        module.node->setAttribute(std::to_string(found->second.x), "X");
        module.node->setAttribute(std::to_string(found->second.y), "Y");
    } else if (m_rightmost) {
        // The block's own X serves as an offset, so new blocks keep their spacing: X 40 with a
        // rightmost 500 gives 800. Y stays as built.
        const std::int64_t x = module.node->intAttribute("X").value_or(0) + *m_rightmost + 260;
        module.node->setAttribute(std::to_string(x), "X");
    }
}

} // namespace tarvik
