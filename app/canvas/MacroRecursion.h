#pragma once

#include "project/CatalogView.h"
#include "project/QvnProject.h"

#include <string_view>

namespace tarvik {

/// Whether placing a block of the macro on the page would make a macro contain itself: the
/// page is a macro page ("*" + name) and the macro uses that macro, directly or through the
/// macros its blocks call (each followed once). The interface blocks of a macro ("Macro IO")
/// name their kind, not a macro, and are not followed. Only reads the project.
bool macroWouldRecurse(QvnProject& project, std::string_view macro, std::string_view page,
                       const CatalogView& catalog);

} // namespace tarvik
