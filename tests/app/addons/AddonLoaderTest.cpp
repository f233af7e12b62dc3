/*
 * Loads fixture libraries from their bytes and checks what comes back: an add-on object under the
 * asked name, or a failure with its text. Objects given back to their library are counted by name
 * through a C function that this program exports, and tests compare the count before and after,
 * since it lasts as long as the process. Other tests watch what a load leaves behind, in the
 * temporary folder and among the open descriptors.
 */
#include "addons/AddonLoader.h"

#include "AddonFixtures.h"
#include "addons/TarvikAddon.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <optional>
#include <set>

// C linkage keeps the name unmangled and default visibility exports it, so that a library loaded
// at run time can find it. A name not seen before starts at 0, so its first release makes 1.
extern "C" __attribute__((visibility("default"))) void
tarvik_test_addon_released(const char* name) {
    ++tarvik::test::releasedAddons()[name];
}

namespace tarvik::test {

// The map is made on the first call, whoever makes it, and is never cleared. A test must therefore
// compare with a count it took itself and not expect a fixed number.
std::map<std::string, int>& releasedAddons() {
    static std::map<std::string, int> released;
    return released;
}

namespace {

std::set<std::string> entries(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// An object that does load is dropped at once, within the statement. Exceptions other than Failure
// are not caught here and fail the calling test.
std::string failureOf(const std::string& library, const std::string& name) {
    try {
        AddonLoader::load(library, name);
    } catch (const AddonLoader::Failure& failure) {
        return failure.what();
    }
    return "loaded";
}

TEST(AddonLoaderTest, AcceptsTheGoodLibraryAndLeavesNoFileBehind) {
    // A temporary folder of the test's own: the shared one changes under other programs.
    const QTemporaryDir temporary;
    // An optional keeps a variable that was unset apart from one set to empty text, so that the
    // end state matches the start.
    const std::optional<QByteArray> previous =
        qEnvironmentVariableIsSet("TMPDIR") ? std::optional(qgetenv("TMPDIR")) : std::nullopt;
    qputenv("TMPDIR", temporary.path().toLocal8Bit());
    std::shared_ptr<TarvikAddon> addon = AddonLoader::load(fixtureLibrary("good"), "vzor");
    // Taken while the add-on is still held, so a file kept for as long as the library is in use
    // would show too.
    const std::set<std::string> left = entries(std::filesystem::temp_directory_path());
    // Put back before the assertions, because a failed ASSERT_TRUE leaves the test at once.
    if (previous) {
        qputenv("TMPDIR", *previous);
    } else {
        qunsetenv("TMPDIR");
    }
    EXPECT_TRUE(left.empty());
    ASSERT_TRUE(addon);
    EXPECT_EQ(addon->name(), "vzor");
    // The object goes back to its own library once the program lets go of it.
    const int before = releasedAddons()["vzor"];
    const std::weak_ptr<TarvikAddon> watched = addon;
    addon.reset();
    EXPECT_TRUE(watched.expired());
    EXPECT_EQ(releasedAddons()["vzor"], before + 1);
}

// Every refusal has its message; an object that was made goes back to its library.
TEST(AddonLoaderTest, RefusesEachFixtureWithItsMessage) {
    struct Case {
        const char* what;
        std::string library;
        std::string name;
        std::string message;
        const char* released;
    } const cases[] = {
        {"no entry", fixtureLibrary("no_entry"), "vzor", AddonLoader::kNoEntry, nullptr},
        {"null object", fixtureLibrary("null"), "vzor", AddonLoader::kMismatch, nullptr},
        {"another interface", fixtureLibrary("other_id"), "vzor", AddonLoader::kMismatch, "vzor"},
        {"name in another case", fixtureLibrary("wrong_name"), "vzor", AddonLoader::kMismatch,
         "Vzor"},
        {"name one letter short", fixtureLibrary("good"), "vzo", AddonLoader::kMismatch, "vzor"},
        {"name one letter longer", fixtureLibrary("good"), "vzory", AddonLoader::kMismatch, "vzor"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // fixtureLibrary gives empty bytes for a file it can't open, and such a case would fail
        // for the wrong reason.
        ASSERT_FALSE(c.library.empty());
        const int before = c.released ? releasedAddons()[c.released] : 0;
        EXPECT_EQ(failureOf(c.library, c.name), c.message);
        if (c.released) {
            EXPECT_EQ(releasedAddons()[c.released], before + 1);
        }
    }
}

TEST(AddonLoaderTest, BytesThatAreNoLibraryFailWithTheLoadersOwnText) {
    for (const std::string& bytes : {std::string("to není knihovna"), std::string()}) {
        const std::string message = failureOf(bytes, "vzor");
        EXPECT_NE(message, "loaded");
        EXPECT_NE(message, AddonLoader::kMismatch);
        EXPECT_NE(message, AddonLoader::kNoEntry);
        EXPECT_NE(message.find("/proc/self/fd/"), std::string::npos) << message;
    }
}

TEST(AddonLoaderTest, AFailedLoadKeepsNoDescriptorOpen) {
    // Listing the folder opens a descriptor of its own; it is in both counts and so cancels out.
    const auto open = [] { return entries("/proc/self/fd").size(); };
    // A first failure before counting keeps whatever the process opens only once from looking like
    // a leak.
    failureOf("žádná knihovna", "vzor");
    const std::size_t before = open();
    failureOf("žádná knihovna", "vzor");
    EXPECT_EQ(open(), before);
}

// Two libraries loaded one after the other are two libraries, each with its own object, even
// though the first one's memory file is gone from the program's view.
TEST(AddonLoaderTest, EachLoadRunsItsOwnLibrary) {
    // The three objects stay held together, so their libraries are in use at the same time. A load
    // that got an earlier library back would find the wrong name and be refused.
    const auto first = AddonLoader::load(fixtureLibrary("good"), "vzor");
    const auto second = AddonLoader::load(fixtureLibrary("wrong_name"), "Vzor");
    const auto third = AddonLoader::load(fixtureLibrary("second"), "druhy");
    EXPECT_EQ(first->name(), "vzor");
    EXPECT_EQ(second->name(), "Vzor");
    EXPECT_EQ(third->name(), "druhy");
}

} // namespace
} // namespace tarvik::test
