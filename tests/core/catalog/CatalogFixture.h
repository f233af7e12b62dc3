/*
 * Reads the block list from the test data folder and parses it into a new catalog on each call.
 */
#pragma once

#include "catalog/BlockCatalog.h"

#include <fstream>
#include <iterator>
#include <string>

namespace tarvik {

/// The small hand-written block list the catalog tests read.
inline std::string miniBlocksPath() {
    return std::string(TARVIK_TEST_DATA_DIR) + "/catalog/mini-blocks.json";
}

inline std::string miniBlocksText() {
    // A file that cannot be opened gives empty text here, not an error.
    std::ifstream file(miniBlocksPath(), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

inline BlockCatalog miniCatalog() {
    return BlockCatalog::fromJson(miniBlocksText(), "mini-blocks.json");
}

} // namespace tarvik
