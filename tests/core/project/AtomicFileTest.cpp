/*
 * Drives AtomicFile against a fresh folder under the system's temporary directory and judges it by
 * what is left on disk: the target's bytes, the number of entries and which planted files survive.
 * The fixture makes the folder before a test and deletes it afterwards, so an entry count covers
 * that test's own files alone. plant() sets a file's modification time into the past, which lets
 * the tests reach the age limit without waiting. Under a second name the same fixture serves the
 * test of appDataDirectory(), which changes environment variables of the whole process and puts
 * them back at its end.
 */
#include "AtomicFile.h"

#include "AppData.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>

namespace tarvik {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps the bytes as stored, so NUL and "\r\n" compare exactly. A file that cannot be
// opened reads as an empty string, just like an empty file.
std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Counts direct entries, dot files and folders included, without descending. The `{}` is the end
// iterator.
std::size_t entryCount(const fs::path& folder) {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), {}));
}

class TemporaryFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device random;
        // The random number keeps test processes running at the same time out of each other's
        // folders.
        m_folder = fs::temp_directory_path() / ("tarvik-atomic-" + std::to_string(random()));
        fs::create_directories(m_folder);
    }
    void TearDown() override { fs::remove_all(m_folder); }

    fs::path m_folder;
};

using AtomicFileTest = TemporaryFolderTest;

TEST_F(AtomicFileTest, WritesAndReplacesWholeFilesLeavingNoTemporaryFile) {
    const fs::path target = m_folder / "index.json";
    // The length has to be given: built from the pointer alone, the string would end at the NUL
    // after "a" and hold one byte, not six.
    const std::string binary("a\0b\r\n\xFF", 6);
    // The empty string comes right after "first", so bytes surviving from the longer old content
    // would show. The last one is 3 << 20 = 3,145,728 bytes long.
    for (const std::string& bytes :
         {std::string("first"), std::string(), binary, std::string(3 << 20, 'x')}) {
        // The result is an error code, which converts to true on failure, so false means the write
        // succeeded.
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
    // `m_folder / ""` ends in a separator and so has an empty file name.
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
    // The one entry is "folder" itself, made above.
    EXPECT_EQ(entryCount(m_folder), 1u) << "no temporary file left behind";
}

/// Makes an empty file last changed `age` ago.
void plant(const fs::path& path, std::chrono::seconds age) {
    fs::create_directories(path.parent_path());
    // The stream is a temporary, closed and flushed at the end of this statement. Were it still
    // open below, a late flush would reset the modification time.
    std::ofstream(path, std::ios::binary) << "part";
    fs::last_write_time(path, fs::file_time_type::clock::now() - age);
}

using namespace std::chrono_literals;

TEST_F(AtomicFileTest, WritingATargetRemovesOnlyItsOwnOldLeftovers) {
    // The age limit lies between 9 and 11 minutes, as the first four rows show. From the fifth row
    // on the files are an hour old, so just their names save them: another target, a number beyond
    // the sixteen places, fifteen digits, an upper-case digit, no leading dot, another ending, or
    // no target name at all.
    const struct {
        const char* name;
        std::chrono::seconds age;
        bool stays;
    } cases[] = {
        {".index.json.tmp-0000000000000000", 1h, false},
        {".index.json.tmp-000000000000000f", 11min, false},
        {".index.json.tmp-0000000000000001", 1s, true},
        {".index.json.tmp-0000000000000002", 9min, true},
        {".settings.json.tmp-0000000000000000", 1h, true},
        // An earlier version's random name: the start-up sweep takes it, not every write.
        {".index.json.tmp-0123456789abcdef", 1h, true},
        {".index.json.tmp-000000000000000", 1h, true},
        {".index.json.tmp-000000000000000F", 1h, true},
        {"index.json.tmp-0000000000000000", 1h, true},
        {".index.json.bak", 1h, true},
        {".tmp-0000000000000000", 1h, true},
    };
    for (const auto& c : cases) {
        plant(m_folder / c.name, c.age);
    }
    ASSERT_FALSE(AtomicFile::write(m_folder / "index.json", "new"));
    EXPECT_EQ(contents(m_folder / "index.json"), "new");
    for (const auto& c : cases) {
        EXPECT_EQ(fs::exists(m_folder / c.name), c.stays) << c.name;
    }
}

// Slot 15 gives ".index.json.tmp-000000000000000f": 32 characters, well within the buffer.
std::string slotName(unsigned slot) {
    char name[64];
    std::snprintf(name, sizeof name, ".index.json.tmp-%016x", slot);
    return name;
}

TEST_F(AtomicFileTest, WritersAtWorkKeepTheirTemporaryFilesAndNeverMakeAWriteFail) {
    const fs::path target = m_folder / "index.json";
    ASSERT_FALSE(AtomicFile::write(target, "old"));
    // Young files take places 0 to 14, which leaves place 15 as the last of the sixteen.
    for (unsigned slot = 0; slot < 15; ++slot) {
        plant(m_folder / slotName(slot), 1s);
    }
    ASSERT_FALSE(AtomicFile::write(target, "new")) << "the last free place is taken";
    EXPECT_EQ(contents(target), "new");
    // Fifteen planted files and the target make 16, so the write's own temporary file is gone as
    // well.
    EXPECT_EQ(entryCount(m_folder), 16u) << "the others' files are untouched";

    // Writers killed in a row: every numbered place and more are held by young leftovers, and
    // one old leftover of a drawn name lies among them.
    plant(m_folder / slotName(15), 1s);
    // These names have the sixteen lower-case digits of a temporary file but lie outside the
    // numbered places; "0000000000000010" is 16, the first number past them.
    for (const char* drawn :
         {"0123456789abcdef", "1000000000000000", "fedcba9876543210", "00000000000000ff",
          "8000000000000000", "ffffffffffffffff", "0000000000000010", "7fffffffffffffff"}) {
        plant(m_folder / (".index.json.tmp-" + std::string(drawn)), 1s);
    }
    const fs::path old = m_folder / ".index.json.tmp-00000000deadbeef";
    plant(old, 1h);
    // The target, 16 numbered files, 8 drawn names and the old one.
    ASSERT_EQ(entryCount(m_folder), 26u);
    EXPECT_FALSE(AtomicFile::write(target, "newer"));
    EXPECT_EQ(contents(target), "newer");
    EXPECT_FALSE(fs::exists(old));
    EXPECT_EQ(entryCount(m_folder), 25u) << "the 24 young ones stay and nothing is added";
}

TEST_F(AtomicFileTest, OldLeftoversInEveryPlaceGoBeforeAPlaceIsTaken) {
    const fs::path target = m_folder / "index.json";
    for (unsigned slot = 0; slot < 16; ++slot) {
        plant(m_folder / slotName(slot), 1h);
    }
    // Only a write that finds every place taken lists the folder, which would take this one too.
    const fs::path drawn = m_folder / ".index.json.tmp-0123456789abcdef";
    plant(drawn, 1h);
    ASSERT_FALSE(AtomicFile::write(target, "new"));
    EXPECT_EQ(contents(target), "new");
    EXPECT_TRUE(fs::exists(drawn)) << "a numbered place was free";
    // The target and the drawn name remain; the sixteen old numbered files are gone.
    EXPECT_EQ(entryCount(m_folder), 2u);
}

TEST_F(AtomicFileTest, TheSweepRemovesOldLeftoversInEveryFolderBelow) {
    const fs::path old =
        m_folder / "History" / "project" / ".20240101-120000-000.qvn.tmp-0123456789abcdef";
    const fs::path young = m_folder / ".account.json.tmp-0123456789abcdef";
    const fs::path other = m_folder / "History" / "project" / "20240101-120000-000.qvn";
    const fs::path outside = m_folder / "outside" / "file";
    plant(old, 1h);
    plant(young, 1s);
    plant(other, 1h);
    plant(outside, 1h);
    const fs::path link = m_folder / "History" / ".file.tmp-0123456789abcdef";
    // The link is named like a leftover and points to a file an hour old, so a check that followed
    // it would take it for an old leftover.
    fs::create_symlink(outside, link);
    AtomicFile::removeLeftovers(m_folder / "History");
    // Sweeping a folder that does not exist has to pass quietly; an exception here would fail the
    // test.
    AtomicFile::removeLeftovers(m_folder / "missing");
    EXPECT_FALSE(fs::exists(old));
    EXPECT_TRUE(fs::exists(young)) << "outside the swept folder, and young";
    EXPECT_TRUE(fs::exists(other));
    EXPECT_TRUE(fs::is_symlink(link)) << "a link is no file of the writer's";
    EXPECT_TRUE(fs::exists(outside));

    // This sweep starts at the root and reaches the young file, so now its age alone protects it.
    AtomicFile::removeLeftovers(m_folder);
    EXPECT_TRUE(fs::exists(young)) << "another writer may be at work on it";
}

using AppDataTest = TemporaryFolderTest;

TEST_F(AppDataTest, FolderFollowsXdgDataHomeAndIsCreated) {
    const char* savedXdg = std::getenv("XDG_DATA_HOME");
    const char* savedHome = std::getenv("HOME");
    // The values are copied because setenv may invalidate what getenv returned. The pointers serve
    // afterwards just to tell whether the variable was set.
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

    // A variable that was unset is unset again and not left empty. The checks above are EXPECTs,
    // which let the test go on after a mismatch, so a failed one does not skip this.
    savedXdg ? setenv("XDG_DATA_HOME", xdgBefore.c_str(), 1) : unsetenv("XDG_DATA_HOME");
    savedHome ? setenv("HOME", homeBefore.c_str(), 1) : unsetenv("HOME");
}

} // namespace
} // namespace tarvik
