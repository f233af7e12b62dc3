// The exact bytes of a package: the service compares their hash with the one a project keeps,
// so a change in how the pages are copied must not change a single byte.
#include "service/SavedBlockArchive.h"
#include "core/project/TestCatalog.h"
#include "Version.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace tarvik {
namespace {

std::string readData(const std::string& name) {
    std::ifstream in(std::string(TARVIK_TEST_DATA_DIR) + "/service/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

/// The expected package with the version of this build put in place of its markers.
std::string expectedPackage(const std::string& name) {
    std::string text = readData(name);
    const std::string version = kAppShortVersion;
    for (const auto& [marker, value] :
         {std::pair<std::string, std::string>{"@APP_VERSION@", "v" + version},
          {"@CREATOR@", QvnProject::creatorName()}}) {
        for (auto at = text.find(marker); at != std::string::npos; at = text.find(marker, at)) {
            text.replace(at, marker.size(), value);
            at += value.size();
        }
    }
    return text;
}

TEST(SavedBlockPackageBytesTest, PackageBytesStayExactlyTheSame) {
    // A block with two dependency pages (one also called from the other, one calling the block
    // back), shared constants, wires of both kinds, drawing objects, a clashing block name,
    // escaped attribute text, element text and link attributes that must not be packed.
    const TestCatalog catalog;
    const std::string source = readData("package_source.xml");
    ASSERT_FALSE(source.empty());
    struct Case {
        std::optional<std::string> savedAs;
        const char* expected;
    };
    for (const Case& c : {Case{std::nullopt, "package_main.xml"},
                          Case{"Count", "package_main_as_count.xml"}}) {
        SCOPED_TRACE(c.expected);
        QvnProject project = QvnProject::read(source);
        const std::string expected = expectedPackage(c.expected);
        const std::string bytes = SavedBlockArchive::package("Main", project, c.savedAs, catalog);
        EXPECT_EQ(bytes, expected);
        EXPECT_EQ(SavedBlockArchive::hash(bytes), SavedBlockArchive::hash(expected));
        EXPECT_EQ(QvnProject::read(source).data(QvnProject::FileFormat::tarvikXML),
                  project.data(QvnProject::FileFormat::tarvikXML))
            << "packing changed the source project";
    }
}

} // namespace
} // namespace tarvik
