#pragma once

// The add-on libraries built beside the tests (fixtures/), read as the bytes a package carries,
// and a count of the add-on objects their libraries got back.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace tarvik::test {

/// The bytes of fixture library "addon_<stem>.so".
inline std::string fixtureLibrary(const std::string& stem) {
    std::ifstream in(std::filesystem::path(TARVIK_ADDON_FIXTURE_DIR) / ("addon_" + stem + ".so"),
                     std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

/// How many objects of each add-on name went back to their library.
std::map<std::string, int>& releasedAddons();

} // namespace tarvik::test
