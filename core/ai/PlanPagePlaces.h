#pragma once

#include "project/PagePoint.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace tarvik {

class QvnProject;
struct QvnModule;

/// Where the blocks of a page stood before the page is built again from a plan: a rebuilt
/// block of the same name goes back to its old place, a new one lands right of the old ones,
/// so that a pupil's arrangement survives the assistant's edit.
class PlanPagePlaces {
public:
    /// Removes the page's blocks, except those in `keep`, and remembers their places.
    static PlanPagePlaces clear(QvnProject& project, std::string_view page,
                                const std::set<std::int64_t>& keep = {});
    /// Moves a block built on the cleared page to its old place by name, else to the right of
    /// the old blocks; nothing when the page held none.
    void place(const QvnModule& module) const;

private:
    std::map<std::string, PagePoint> m_places;
    std::optional<std::int64_t> m_rightmost;
};

} // namespace tarvik
