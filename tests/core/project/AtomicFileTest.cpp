#include "AtomicFile.h"

#include "AppData.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>

namespace tarvik {
namespace {

namespace fs = std::filesystem;

std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::size_t entryCount(const fs::path& folder) {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), {}));
}

class TemporaryFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device random;
        m_folder = fs::temp_directory_path() / ("tarvik-atomic-" + std::to_string(random()));
        fs::create_directories(m_folder);
    }
    void TearDown() override { fs::remove_all(m_folder); }

    fs::path m_folder;
};

using AtomicFileTest = TemporaryFolderTest;

TEST_F(AtomicFileTest, WritesAndReplacesWholeFilesLeavingNoTemporaryFile) {
    const fs::path target = m_folder / "index.json";
    const std::string binary("a\0b\r\n\xFF", 6);
    for (const std::string& bytes :
         {std::string("first"), std::string(), binary, std::string(3 << 20, 'x')}) {
        EXPECT_FALSE(AtomicFile::write(target, bytes));
        EXPECT_EQ(contents(target), bytes);
        EXPECT_EQ(entryCount(m_folder), 1u);
    }
}

TEST_F(AtomicFileTest, FailuresAreReportedAndKeepTheOldFile) {
    const fs::path occupied = m_folder / "folder";
    fs::create_directories(occupied / "inside");
    struct Case {
        const char* label;
        fs::path target;
    };
    const Case cases[] = {
        {"missing folder", m_folder / "missing" / "file"},
        {"target is a folder", occupied},
        {"no file name", m_folder / ""},
    };
    for (const auto& c : cases) {
        const std::error_code error = AtomicFile::write(c.target, "bytes");
        EXPECT_TRUE(error) << c.label;
    }
    EXPECT_TRUE(fs::is_directory(occupied / "inside"));
    EXPECT_EQ(entryCount(m_folder), 1u) << "no temporary file left behind";
}

using AppDataTest = TemporaryFolderTest;

TEST_F(AppDataTest, FolderFollowsXdgDataHomeAndIsCreated) {
    const char* savedXdg = std::getenv("XDG_DATA_HOME");
    const char* savedHome = std::getenv("HOME");
    const std::string xdgBefore = savedXdg ? savedXdg : "";
    const std::string homeBefore = savedHome ? savedHome : "";

    setenv("XDG_DATA_HOME", (m_folder / "data").c_str(), 1);
    EXPECT_EQ(appDataDirectory(), m_folder / "data" / "Tarvik");
    EXPECT_TRUE(fs::is_directory(m_folder / "data" / "Tarvik"));

    // Without it, or with a relative one that would depend on the current folder: ~/.local/share.
    setenv("HOME", (m_folder / "home").c_str(), 1);
    for (const char* xdg : {"", "relative/path"}) {
        setenv("XDG_DATA_HOME", xdg, 1);
        EXPECT_EQ(appDataDirectory(), m_folder / "home" / ".local" / "share" / "Tarvik") << xdg;
    }
    EXPECT_TRUE(fs::is_directory(m_folder / "home" / ".local" / "share" / "Tarvik"));

    savedXdg ? setenv("XDG_DATA_HOME", xdgBefore.c_str(), 1) : unsetenv("XDG_DATA_HOME");
    savedHome ? setenv("HOME", homeBefore.c_str(), 1) : unsetenv("HOME");
}

} // namespace
} // namespace tarvik
