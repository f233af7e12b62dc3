#pragma once

// Reading an extension package as the program does with one from the store or the package
// folder: the document, its check against the shipped catalog, and a round trip of its JSON.

#include "JsonFields.h"
#include "catalog/BlockCatalog.h"
#include "extensions/ExtensionPackage.h"

#include <cstdlib>
#include <string_view>

namespace tarvik::fuzz {

inline void readExtensionPackage(std::string_view bytes) {
    static const BlockCatalog& catalog = BlockCatalog::shared();
    ExtensionPackage package;
    try {
        package = ExtensionPackage::read(bytes);
    } catch (const JsonFieldError&) {
        return;
    }
    (void)package.problems(catalog);
    if (ExtensionPackage::read(package.toJson().dump()) != package) {
        std::abort();
    }
}

} // namespace tarvik::fuzz
