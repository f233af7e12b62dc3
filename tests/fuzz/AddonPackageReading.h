#pragma once

// Reading an add-on package as the manager does with a cached or downloaded one: the layout,
// the header, the checks against the program's own keys, and the package written back.

#include "extensions/AddonPackage.h"

#include <cstdlib>
#include <string_view>

namespace tarvik::fuzz {

inline void readAddonPackage(std::string_view bytes) {
    AddonPackage package;
    try {
        package = AddonPackage::read(bytes);
    } catch (const AddonPackageError&) {
        return;
    }
    if (AddonPackage::write(package.headerBytes, package.signature, package.library) != bytes ||
        AddonPackage::read(bytes) != package) {
        std::abort();
    }
    try {
        (void)package.checkedLibrary(package.header.name, AddonPackage::builtInKeys(),
                                     AddonPackage::platform(), package.header.appVersion);
    } catch (const AddonPackageError&) {
    }
}

} // namespace tarvik::fuzz
