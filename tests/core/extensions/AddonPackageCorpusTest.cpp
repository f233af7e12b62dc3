#include "fuzz/AddonPackageReading.h"

#include "FileBytes.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace tarvik {
namespace {

// Every kept fuzz input is read or refused, and one that reads is written back as it was.
TEST(AddonPackageCorpusTest, KeptInputsReadOrAreRefused) {
    const auto folder = std::filesystem::path(TARVIK_FUZZ_CORPUS_DIR) / "AddonPackage";
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        SCOPED_TRACE(entry.path().string());
        std::string bytes;
        ASSERT_FALSE(FileBytes::read(entry.path(), bytes));
        EXPECT_NO_THROW(fuzz::readAddonPackage(bytes));
        ++files;
    }
    EXPECT_GT(files, 0);
    // The kept package without the service's signature reads, and its check refuses it.
    std::string bytes;
    ASSERT_FALSE(FileBytes::read(folder / "unsigned-package.pkg", bytes));
    const AddonPackage package = AddonPackage::read(bytes);
    EXPECT_EQ(package.header.name, "vzor");
    EXPECT_THROW(
        (void)package.checkedLibrary("vzor", AddonPackage::builtInKeys(), "linux-x86_64", "0.1"),
        AddonPackageError);
}

} // namespace
} // namespace tarvik
