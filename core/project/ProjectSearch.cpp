/*
 * Lists the blocks whose name or catalog type contains a text. Each MODULE becomes a row, is
 * tested against the folded text and is kept together with its ORDER, which the row itself doesn't
 * carry; the sort needs that key and the last loop drops it.
 */
#include "project/ProjectSearch.h"

#include <algorithm>
#include <tuple>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace tarvik {

namespace {

// Case folding can change the length: "STRASSE" and "straße" both fold to "strasse", so either
// finds the other.
icu::UnicodeString folded(std::string_view text) {
    auto unicode = icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
    unicode.foldCase(U_FOLD_CASE_DEFAULT);
    return unicode;
}

} // namespace

std::vector<ProjectSearch::Row>
ProjectSearch::find(const QvnProject& project, const CatalogView& catalog, std::string_view text) {
    struct Found {
        Row row;
        std::int64_t order;
    };
    const icu::UnicodeString wanted = folded(text);
    std::vector<Found> found;
    // Read without the views, which would add a missing MODULES to the caller's project.
    if (const auto modules = project.root()->child("MODULES")) {
        for (const auto& node : modules->childrenNamed("MODULE")) {
            const QvnModule module{node};
            const BlockDef* def = catalog.block(module.guid());
            // The "?" is searched like a real type, so the text "?" finds blocks the catalog
            // doesn't know.
            Row row{module.id(), module.page(), module.name(), def ? def->type : "?"};
            if (wanted.isEmpty() || folded(row.name).indexOf(wanted) >= 0 ||
                folded(row.type).indexOf(wanted) >= 0) {
                // A missing ORDER sorts as 0.
                found.push_back({std::move(row), node->intAttribute("ORDER").value_or(0)});
            }
        }
    }
    std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        return std::tie(a.row.page, a.order, a.row.id) < std::tie(b.row.page, b.order, b.row.id);
    });
    std::vector<Row> rows;
    rows.reserve(found.size());
    for (auto& f : found) {
        rows.push_back(std::move(f.row));
    }
    return rows;
}

} // namespace tarvik
