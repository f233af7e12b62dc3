/*
 * Passes the question on to SavedBlockArchive, with the macro first and the page second.
 */
#include "canvas/MacroRecursion.h"

#include "service/SavedBlockArchive.h"

namespace tarvik {

bool macroWouldRecurse(QvnProject& project, std::string_view macro, std::string_view page,
                       const CatalogView& catalog) {
    return SavedBlockArchive::wouldRecurse(macro, page, project, catalog);
}

} // namespace tarvik
