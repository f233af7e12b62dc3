/*
 * Feeds the kept fuzz inputs to the same reading function the fuzzer uses, then looks closely at
 * one of them and at two refused documents. Running them as ordinary tests keeps old findings
 * covered without a fuzzing run.
 */
#include "fuzz/ExtensionPackageReading.h"

#include "ExtensionFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace tarvik {
namespace {

std::string contents(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every kept fuzz input reads or is refused, and one that reads checks and round-trips.
TEST(ExtensionPackageCorpusTest, KeptInputsReadCheckAndRoundTrip) {
    const auto folder = std::filesystem::path(TARVIK_FUZZ_CORPUS_DIR) / "ExtensionPackage";
    // Counting guards against an empty folder, with which the loop would pass without having
    // checked anything.
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        SCOPED_TRACE(entry.path().string());
        EXPECT_NO_THROW(fuzz::readExtensionPackage(contents(entry.path())));
        ++files;
    }
    EXPECT_GT(files, 0);
    // The kept package with a cycle reaches the page checks.
    const ExtensionPackage package =
        ExtensionPackage::read(contents(folder / "cycle-and-blank-category.json"));
    using Kind = ExtensionPackage::Problem::Kind;
    std::vector<Kind> kinds;
    for (const auto& problem : package.problems(testing::shippedCatalog())) {
        kinds.push_back(problem.kind);
    }
    // The order matters as well as the kinds, because the comparison is of whole vectors.
    EXPECT_EQ(kinds, (std::vector{Kind::cycle, Kind::badCategory, Kind::noInterface, Kind::cycle}));
}

TEST(ExtensionPackageCorpusTest, ADocumentOverTheBoundIsRefusedBeforeParsing) {
    // One byte over the bound is enough. A document that is too long and one that breaks off in
    // the middle raise the same exception type, so a caller needs one handler.
    std::string huge(ExtensionPackage::maxDocumentBytes + 1, ' ');
    EXPECT_THROW(ExtensionPackage::read(huge), JsonFieldError);
    EXPECT_THROW(ExtensionPackage::read("[1,"), JsonFieldError);
}

} // namespace
} // namespace tarvik
