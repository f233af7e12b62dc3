#pragma once

#include "project/CatalogView.h"
#include "project/QvnProject.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik {

/// Finds blocks of a project by name or type, as the block list and a find command show them.
class ProjectSearch {
public:
    /// One block found.
    struct Row {
        /// ID, 0 when missing or unreadable.
        std::int64_t id = 0;
        std::string page;
        std::string name;
        /// The catalog's type for the block's GUID; "?" when unknown.
        std::string type;

        bool operator==(const Row&) const = default;
    };

    /// Every block whose name or type contains the text regardless of letter case (all of them
    /// for an empty text), sorted by page caption (plain string order), then ORDER, then ID.
    /// The project is only read.
    static std::vector<Row> find(const QvnProject& project, const CatalogView& catalog,
                                 std::string_view text);
};

} // namespace tarvik
