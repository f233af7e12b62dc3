#include "extensions/TarvikAddonABI.h"

#include "FileBytes.h"
#include "service/SHA256Digest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

namespace tarvik {
namespace {

// The declarations of the interface without comments, blank lines and the id's own bytes.
std::string declarations() {
    const std::filesystem::path root = std::filesystem::path(TARVIK_TEST_DATA_DIR) / ".." / "..";
    std::string all;
    for (const char* file : {"core/extensions/TarvikAddonABI.h",
                             "core/extensions/TarvikAddonHost.h", "app/addons/TarvikAddon.h"}) {
        std::string text;
        EXPECT_FALSE(FileBytes::read(root / file, text)) << file;
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);) {
            const std::size_t start = line.find_first_not_of(' ');
            if (start == std::string::npos || line.compare(start, 2, "//") == 0 ||
                line.find("0x") != std::string::npos) {
                continue;
            }
            all += line.substr(start) + "\n";
        }
    }
    return all;
}

std::string idText() {
    std::string text;
    for (const std::uint8_t byte : TarvikAddonABI::interfaceID) {
        text += "0123456789abcdef"[byte >> 4];
        text += "0123456789abcdef"[byte & 0xf];
    }
    return text;
}

// A library built against other declarations calls through a vtable this program does not
// have: the interface id must change with them. On a change of the interface, give
// interfaceID new bytes and record them here with the new digest.
TEST(TarvikAddonABITest, TheInterfaceIDChangesWithTheDeclarations) {
    EXPECT_EQ(TarvikAddonABI::entrySymbol, std::string("tarvik_addon_create"));
    const std::string digest = SHA256Digest::hex(declarations());
    EXPECT_EQ(idText() + " " + digest,
              "3d389dd43fff044dbe477363b19e190b "
              "10a379106c084b462410e8e1d244a9ad649f32a3920e0ed0a2463ad55c7845dc");
}

} // namespace
} // namespace tarvik
