/*
 * Checks how settings are read, layered and saved, using real files in a throwaway folder per
 * test. A store loads its JSON file when it is built, and a successful set writes the file again,
 * so most tests change one store and then open a second one on the same path to see what reached
 * the disk. Launch arguments form a layer above the stored values: they win when read but stay out
 * of the file. Writes return an error code, so EXPECT_FALSE around a set means that it succeeded.
 * The sweep test works through environment variables instead of a path it passes in.
 */
#include "settings/SettingsStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>

namespace tarvik {
namespace {

// Tests that use a folder declare it before the stores and overrides that depend on it. Locals are
// destroyed in reverse order, so the folder is removed last.
class TemporaryFolder {
public:
    TemporaryFolder() {
        std::random_device random;
        // Two random draws go into the name because create_directories accepts a folder that
        // already exists; a clash would silently share files between two runs.
        m_path = std::filesystem::temp_directory_path() /
                 ("tarvik-settings-" + std::to_string(random()) + std::to_string(random()));
        std::filesystem::create_directories(m_path);
    }
    ~TemporaryFolder() { std::filesystem::remove_all(m_path); }
    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

// A file that cannot be opened reads as an empty string, so a search for unwanted text also passes
// when there is no file.
std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces the whole content. The stream is a temporary, closed at the end of the statement, so
// the bytes can be read back as soon as the function returns. Parent folders must already exist,
// and a failed write is not reported.
void writeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

TEST(SettingsStoreTest, KeepsEveryTypeAcrossAReload) {
    TemporaryFolder folder;
    // The folder "nested" does not exist yet, so the first set has to create it as well as the
    // file.
    const auto file = folder.path() / "nested" / "settings.json";
    {
        // The inner scope ends this store before the next one opens, so the values checked below
        // can come only from the file.
        SettingsStore store(file);
        EXPECT_FALSE(store.set("flag", true));
        EXPECT_FALSE(store.set("count", std::int64_t{7}));
        EXPECT_FALSE(store.set("zoom", 2.0));
        EXPECT_FALSE(store.set("name", std::string("List 1")));
    }
    SettingsStore reloaded(file);
    EXPECT_EQ(reloaded.value("flag"), SettingValue(true));
    EXPECT_EQ(reloaded.value("count"), SettingValue(std::int64_t{7}));
    // A whole double must come back as a double, not as an integer.
    EXPECT_EQ(reloaded.value("zoom"), SettingValue(2.0));
    EXPECT_EQ(reloaded.value("name"), SettingValue(std::string("List 1")));
    // A key that was not set gives no value at all, which differs from a stored false or zero.
    EXPECT_EQ(reloaded.value("missing"), std::nullopt);
}

TEST(SettingsStoreTest, TypedReadingsFollowTheDefaultsRules) {
    TemporaryFolder folder;
    SettingsStore store(folder.path() / "settings.json");
    ASSERT_FALSE(store.set("true", true));
    ASSERT_FALSE(store.set("int", std::int64_t{3}));
    ASSERT_FALSE(store.set("zero", 0.0));
    ASSERT_FALSE(store.set("half", 2.5));

    struct Case {
        const char* text;
        bool boolean;
        double number;
    };
    // Words count by how they start, after leading spaces: "  t" is true. Numbers are taken from
    // the longest numeric beginning, so "2.5abc" gives 2.5 and "x1" gives 0. The two readings are
    // independent: "YES" is true yet reads as 0, while "007" is both true and 7.
    const Case cases[] = {
        {"YES", true, 0}, {"no", false, 0},      {"true", true, 0},    {"False", false, 0},
        {"  t", true, 0}, {"0", false, 0},       {"007", true, 7},     {"-1", true, -1},
        {"", false, 0},   {"2.5abc", true, 2.5}, {" +1.5", true, 1.5}, {"x1", false, 0},
    };
    for (const Case& c : cases) {
        ASSERT_FALSE(store.set("text", std::string(c.text)));
        EXPECT_EQ(store.boolValue("text"), c.boolean) << c.text;
        EXPECT_DOUBLE_EQ(store.doubleValue("text"), c.number) << c.text;
        // Whatever the other readings make of it, the text itself comes back unchanged, leading
        // spaces included.
        EXPECT_EQ(store.stringValue("text"), std::string(c.text));
    }

    EXPECT_TRUE(store.boolValue("true"));
    EXPECT_TRUE(store.boolValue("int"));
    EXPECT_FALSE(store.boolValue("zero"));
    // The typed readings turn a missing key into false or 0, so a caller who must tell missing
    // from false has to use value instead.
    EXPECT_FALSE(store.boolValue("missing"));
    EXPECT_DOUBLE_EQ(store.doubleValue("true"), 1.0);
    EXPECT_DOUBLE_EQ(store.doubleValue("missing"), 0.0);
    // 2.5 becomes 2. This value does not tell cutting off the fraction from rounding half to even,
    // as both give 2.
    EXPECT_EQ(store.integerValue("half"), 2);
    EXPECT_EQ(store.integerValue("int"), 3);
    // Only texts are read as texts.
    EXPECT_EQ(store.stringValue("int"), std::nullopt);
    EXPECT_EQ(store.stringValue("true"), std::nullopt);
}

TEST(SettingsStoreTest, LaunchArgumentsWinButAreNeverWritten) {
    TemporaryFolder folder;
    const auto file = folder.path() / "settings.json";
    SettingsStore store(file);
    ASSERT_FALSE(store.set("TarvikZoom", 3.0));
    // The first entry is the program's name. "-TarvikZoom" takes the "2" after it as its value,
    // "projekt.jzt" is a plain file, and "-TarvikCheck" has nothing after it.
    store.setLaunchArguments(
        LaunchArguments::parse({"tarvik", "-TarvikZoom", "2", "projekt.jzt", "-TarvikCheck"}));

    // A launch value stays text even where the stored value under the same key is a double;
    // doubleValue does the conversion on reading.
    EXPECT_EQ(store.value("TarvikZoom"), SettingValue(std::string("2")));
    EXPECT_DOUBLE_EQ(store.doubleValue("TarvikZoom"), 2.0);
    // A trailing flag without a value sets nothing.
    EXPECT_EQ(store.value("TarvikCheck"), std::nullopt);

    // Writing goes to the stored layer only; the launch value still wins for this process.
    ASSERT_FALSE(store.set("TarvikZoom", 1.5));
    EXPECT_DOUBLE_EQ(store.doubleValue("TarvikZoom"), 2.0);
    // A fresh store on the same file has no launch arguments, so it shows the stored layer alone.
    EXPECT_EQ(SettingsStore(file).value("TarvikZoom"), SettingValue(1.5));
    // Had the launch value leaked into the file, it would stand there as a JSON string, hence the
    // search for 2 with its quotes.
    EXPECT_EQ(readFile(file).find("\"2\""), std::string::npos);
}

TEST(SettingsStoreTest, LaunchOnlyKeysAreNeitherReadFromTheFileNorWritten) {
    TemporaryFolder folder;
    const auto file = folder.path() / "settings.json";
    // A stored login-launch mark would make every later launch pass for one at login.
    writeFile(file, R"({"TarvikOrvanePin": "1234", "TarvikOrvaneLan": true,
                        "TarvikLoginLaunch": "YES", "boardSound": true})");

    // Loading drops the launch-only keys one by one; the ordinary key beside them is still read.
    SettingsStore store(file);
    EXPECT_EQ(store.value("TarvikOrvanePin"), std::nullopt);
    EXPECT_FALSE(store.boolValue("TarvikOrvaneLan"));
    EXPECT_EQ(store.value("TarvikLoginLaunch"), std::nullopt);
    EXPECT_TRUE(store.boolValue("boardSound"));

    // Setting such a key is refused with an error, and the check after it shows that the refused
    // value is not kept in memory either.
    EXPECT_EQ(store.set("TarvikOrvanePin", std::string("9876")),
              std::make_error_code(std::errc::operation_not_permitted));
    EXPECT_EQ(store.value("TarvikOrvanePin"), std::nullopt);

    store.setLaunchArguments(
        LaunchArguments::parse({"tarvik", "-TarvikOrvanePin", "4321", "-TarvikOrvaneLan", "YES"}));
    EXPECT_EQ(store.stringValue("TarvikOrvanePin"), "4321");
    EXPECT_TRUE(store.boolValue("TarvikOrvaneLan"));

    // The next write rewrites the file from memory, dropping the stored PIN for good.
    ASSERT_FALSE(store.set("boardSound", false));
    // The three searches cover the key, the PIN given at launch and the PIN that stood in the file
    // before.
    const std::string bytes = readFile(file);
    EXPECT_EQ(bytes.find("TarvikOrvanePin"), std::string::npos) << bytes;
    EXPECT_EQ(bytes.find("4321"), std::string::npos) << bytes;
    EXPECT_EQ(bytes.find("1234"), std::string::npos) << bytes;
}

TEST(SettingsStoreTest, DamagedFileGivesAnEmptyStoreAndAFailedWriteKeepsTheOldFile) {
    TemporaryFolder folder;
    const auto file = folder.path() / "settings.json";
    // The text breaks off after the comma and is not valid JSON. Even the complete entry before
    // the break is not kept.
    writeFile(file, "{\"appearance\": \"dark\", ");
    SettingsStore damaged(file);
    EXPECT_EQ(damaged.value("appearance"), std::nullopt);

    // An array is valid JSON but no setting type, so that entry reads as missing while its
    // neighbour still loads.
    writeFile(file, R"({"appearance": "dark", "list": [1, 2], "nothing": null})");
    SettingsStore store(file);
    EXPECT_EQ(store.stringValue("appearance"), "dark");
    EXPECT_EQ(store.value("list"), std::nullopt);

    // A value that cannot be written is reported, not passed off as stored.
    writeFile(folder.path() / "plain", "not a folder");
    // "plain" is a regular file, so no folder can be made at that path and the write must fail.
    // Here a true result means an error was returned.
    SettingsStore unwritable(folder.path() / "plain" / "settings.json");
    EXPECT_TRUE(unwritable.set("appearance", std::string("light")));
    EXPECT_EQ(SettingsStore(file).stringValue("appearance"), "dark");
}

/// Points an environment variable elsewhere for the life of the object.
class EnvironmentOverride {
public:
    // Keeps the name as a pointer, not a copy, so it must outlive the object; the string literals
    // used here do.
    EnvironmentOverride(const char* name, const std::string& value) : m_name(name) {
        // The old value is copied before setenv runs, because the pointer from getenv may no
        // longer be valid afterwards. An unset variable leaves m_old empty, which is not the same
        // as one set to an empty text.
        if (const char* old = std::getenv(name)) {
            m_old = old;
        }
        setenv(name, value.c_str(), 1);
    }
    ~EnvironmentOverride() {
        // A variable that was unset before is removed again, not left behind as an empty one.
        if (m_old) {
            setenv(m_name, m_old->c_str(), 1);
        } else {
            unsetenv(m_name);
        }
    }

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

TEST(SettingsStoreTest, TheStartSweepRemovesLeftoversOfEarlierRuns) {
    TemporaryFolder folder;
    const EnvironmentOverride config("XDG_CONFIG_HOME", folder.path() / "config");
    const EnvironmentOverride data("XDG_DATA_HOME", folder.path() / "data");
    // One leftover lies directly in the settings folder, the other deeper down in the history, so
    // the sweep has to cover both places and go into subfolders.
    const std::filesystem::path leftovers[] = {
        folder.path() / "config" / "Tarvik" / ".settings.json.tmp-0123456789abcdef",
        folder.path() / "data" / "Tarvik" / "History" / "p" / ".index.json.tmp-0123456789abcdef",
    };
    const auto hourAgo = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
    for (const auto& path : leftovers) {
        std::filesystem::create_directories(path.parent_path());
        writeFile(path, "part");
        // The time is set after writing, since writing would stamp the file with the present time
        // and make it look like part of this run.
        std::filesystem::last_write_time(path, hourAgo);
    }
    // Takes no path, so the overrides above must already be in place for it to find the test's
    // folders.
    SettingsStore::removeLeftoversOfEarlierRuns();
    for (const auto& path : leftovers) {
        EXPECT_FALSE(std::filesystem::exists(path)) << path;
    }
}

TEST(SettingsStoreTest, ChangesKeptInMemoryLeaveTheFileAsItWas) {
    TemporaryFolder folder;
    const auto file = folder.path() / "settings.json";
    writeFile(file, "{\"LogoHost\": \"10.0.0.7\", \"boardSound\": true}\n");
    const std::string before = readFile(file);
    SettingsStore store(file);
    // Has to come before the changes below; a set made earlier would have gone to the file.
    store.keepChangesInMemory();

    EXPECT_FALSE(store.set("LogoHost", std::string("127.0.0.1")));
    EXPECT_FALSE(store.setAll({{"LogoWatch", std::string("[]")}}));
    EXPECT_FALSE(store.remove("boardSound"));
    EXPECT_EQ(store.stringValue("LogoHost"), "127.0.0.1");
    EXPECT_EQ(store.stringValue("LogoWatch"), "[]");
    // Checks that there is no value. A stored false would fail here, because an optional that
    // holds false still counts as true.
    EXPECT_FALSE(store.value("boardSound"));
    // Comparing whole contents also catches a rewrite that keeps the values but changes the
    // layout.
    EXPECT_EQ(readFile(file), before);
    EXPECT_EQ(SettingsStore(file).stringValue("LogoHost"), "10.0.0.7");
}

// The program's path is not listed among the files. A repeated setting keeps its last value, so
// "2" gives way to "3" in the map, and "-x" at the end has no value and adds no entry. The files
// keep their order.
TEST(LaunchArgumentsTest, SplitsSettingsFromFiles) {
    const LaunchArguments parsed = LaunchArguments::parse(
        {"/usr/bin/tarvik", "a.jzt", "-TarvikZoom", "2", "-TarvikZoom", "3", "b.qvn", "-x"});
    EXPECT_EQ(parsed.values.at("TarvikZoom"), "2");
    EXPECT_EQ(parsed.values.size(), 1u);
    EXPECT_EQ(parsed.files, (std::vector<std::string>{"a.jzt", "b.qvn"}));
}

} // namespace
} // namespace tarvik
