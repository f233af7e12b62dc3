#pragma once

#include "extensions/ExtensionPackage.h"
#include "project/MacroPin.h"
#include "project/QvnProject.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tarvik {

/// What checking a package finds, with the parts of it that registering its blocks needs, so
/// that the library project is read once.
struct PackageCheck {
    std::vector<ExtensionPackage::Problem> problems;
    /// The library project as read; none when the package has no blocks or the library is
    /// missing, not Base64 or no project.
    std::optional<QvnProject> library;
    /// The interface of each block's macro page, by block name, for blocks that have a page.
    std::map<std::string, MacroInterface, std::less<>> interfaces;
};

/// Checks a package against the catalog's own blocks; see ExtensionPackage::problems.
PackageCheck checkPackage(const ExtensionPackage& package, const BlockCatalog& catalog);

} // namespace tarvik
