/*
 * Checks how a package and its manifest are read from JSON and written back, and the version, id
 * and Base64 rules they depend on. The JSON tests start from manifestJson, then add, null out or
 * mistype single fields to separate optional parts from required ones. Round trips go through
 * dumped text, so the written form itself has to be readable. The remaining tests are tables of
 * inputs held against the static helpers.
 */
#include "extensions/ExtensionPackage.h"
#include "Base64.h"
#include "JsonFields.h"

#include <gtest/gtest.h>

namespace tarvik {
namespace {

// Leaves out the optional icon and changes, so tests can add them or rely on their absence.
nlohmann::json manifestJson() {
    return nlohmann::json::parse(R"({"id":"cutebot-pro","version":"1.2.0","title":"Cutebot",
        "summary":"s","description":"d","publisher":"p","profiles":[],"minApp":"0.1",
        "blocks":["Motor"]})");
}

TEST(StoreManifestTest, ComparesVersionsAsThreeSignedNumbers) {
    // Equal versions are at least each other but not newer, which is why many rows read true,
    // false. Parts compare as numbers, so 1.10 beats 1.9. Missing parts count as 0, a fourth part
    // is dropped, and empty parts are skipped, making "1..2" equal to 1.2.0. A part that is no
    // number or overflows adds nothing, while "-1" does count and falls below 0.
    struct Case {
        const char* a;
        const char* b;
        bool atLeast;
        bool newer;
    } const cases[] = {
        {"1.10", "1.9", true, true},
        {"1.9", "1.10", false, false},
        {"1", "1.0.0", true, false},
        {"1.0.0", "1", true, false},
        {"2.0.0.7", "2.0.0", true, false},
        {"1..2", "1.2.0", true, false},
        {"1.x", "1.0", true, false},
        {"", "0.0.0", true, false},
        {"1.-1", "1.0", false, false},
        {"1.+2", "1.2", true, false},
        {"1.99999999999999999999", "1.0", true, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StoreManifest::versionAtLeast(c.a, c.b), c.atLeast) << c.a << " vs " << c.b;
        EXPECT_EQ(StoreManifest::isNewer(c.a, c.b), c.newer) << c.a << " vs " << c.b;
    }
    EXPECT_EQ(StoreManifest::versionParts("1.2.3.4"), (std::vector<std::int64_t>{1, 2, 3}));
    // With empty parts skipped, a text of dots alone has no parts left.
    EXPECT_TRUE(StoreManifest::versionParts("..").empty());
}

TEST(StoreManifestTest, AcceptsOnlyShortLowerCaseIDs) {
    // The last id is 26 letters and 6 digits, exactly the longest length allowed, 32.
    for (const char* id : {"cutebot-pro", "a", "0-9", "abcdefghijklmnopqrstuvwxyz012345"}) {
        EXPECT_TRUE(StoreManifest::isValidID(id)) << id;
    }
    // The second id has 33 characters, one too many. Slashes, dots and question marks are refused
    // along with capitals, underscores, spaces and accented letters.
    for (const char* id : {"", "abcdefghijklmnopqrstuvwxyz0123456", "Cutebot", "a_b", "a b",
                           "\xC3\xA1", "../cloud/blocks/X", "a/b", "a?b"}) {
        EXPECT_FALSE(StoreManifest::isValidID(id)) << id;
    }
}

TEST(ExtensionPackageTest, ReadsOptionalPartsAsAbsentAndRoundTrips) {
    nlohmann::json json = {
        {"manifest", manifestJson()}, {"examples", nlohmann::json::array()}, {"unknown", 1}};
    // For an optional field, null has to read the same as a key that is not there.
    json["manifest"]["icon"] = nullptr;
    json["macros"] = nullptr;
    json["library"] = nullptr;
    const ExtensionPackage package = ExtensionPackage::fromJson(json);
    EXPECT_FALSE(package.macros);
    EXPECT_FALSE(package.library);
    EXPECT_FALSE(package.manifest.icon);
    EXPECT_FALSE(package.manifest.changes);
    EXPECT_TRUE(package.examples.empty());

    // Unknown keys are not carried over, and absent fields are left out instead of being written
    // as null.
    const nlohmann::ordered_json written = package.toJson();
    EXPECT_FALSE(written.contains("unknown"));
    EXPECT_FALSE(written["manifest"].contains("icon"));
    EXPECT_EQ(ExtensionPackage::fromJson(nlohmann::json::parse(written.dump())), package);

    StoreManifest withChanges = package.manifest;
    // An empty list of changes is a value of its own, distinct from no list.
    withChanges.changes = std::vector<std::string>{};
    EXPECT_NE(withChanges, package.manifest);
}

TEST(ExtensionPackageTest, FullPackageRoundTrips) {
    const ExtensionPackage package{
        .manifest = StoreManifest::fromJson(manifestJson()),
        .examples = {{.name = "Demo", .content = base64Encode(std::string_view("<QVN_PROJ/>"))}},
        .macros =
            std::vector<ExtensionBlock>{{.name = "Motor",
                                         .guid = "{00000000-0000-0000-0000-000000000001}",
                                         .title = "Motor",
                                         .description = "d",
                                         .category = "Pohony",
                                         .help = std::map<std::string, std::string>{{"a", "h"}},
                                         .defaults = std::nullopt}},
        .library = base64Encode(std::string_view("lib"))};
    // Each optional part except defaults is filled at the package and block level, so a field
    // forgotten in writing or reading would break the equality.
    EXPECT_EQ(ExtensionPackage::fromJson(nlohmann::json::parse(package.toJson().dump())), package);
    const auto library = package.libraryData();
    ASSERT_TRUE(library);
    EXPECT_EQ(std::string(library->begin(), library->end()), "lib");
}

TEST(ExtensionPackageTest, RefusesMissingRequiredOrWrongTypes) {
    const auto read = [](nlohmann::json json) { return ExtensionPackage::fromJson(json); };
    // An empty list of examples is fine, but the key itself must be there.
    nlohmann::json noExamples = {{"manifest", manifestJson()}};
    EXPECT_THROW(read(noExamples), JsonFieldError);
    nlohmann::json nullTitle = {{"manifest", manifestJson()},
                                {"examples", nlohmann::json::array()}};
    // Null stands for absence only in optional fields, so for the title it is refused like a
    // missing one.
    nullTitle["manifest"]["title"] = nullptr;
    EXPECT_THROW(read(nullTitle), JsonFieldError);
    nlohmann::json numberID = {{"manifest", manifestJson()}, {"examples", nlohmann::json::array()}};
    numberID["manifest"]["id"] = 5;
    EXPECT_THROW(read(numberID), JsonFieldError);
    // One incomplete block refuses the whole package instead of being skipped.
    nlohmann::json badBlock = {{"manifest", manifestJson()},
                               {"examples", nlohmann::json::array()},
                               {"macros", {{{"name", "X"}}}}};
    EXPECT_THROW(read(badBlock), JsonFieldError);
}

TEST(Base64Test, StrictDecoderRefusesAnythingButCanonicalText) {
    // Turns the bytes into a string for easy comparison and keeps a refusal distinct from an empty
    // result.
    const auto decoded = [](const char* text) {
        const auto bytes = base64DecodeStrict(text);
        return bytes ? std::optional(std::string(bytes->begin(), bytes->end())) : std::nullopt;
    };
    // Empty text is valid and gives zero bytes, not a refusal.
    EXPECT_EQ(decoded(""), "");
    EXPECT_EQ(decoded("TWFu"), "Man");
    EXPECT_EQ(decoded("TWE="), "Ma");
    EXPECT_EQ(decoded("TQ=="), "M");
    EXPECT_EQ(decoded("+/+/"), "\xfb\xff\xbf");
    // Besides wrong lengths, line breaks and misplaced padding, spare bits must be zero. "TQ==" is
    // M, but in "TR==" the last letter has a bit set that no byte uses. "TWF=" fails for the same
    // reason next to "TWE=".
    for (const char* bad : {"TWF", "TWE", "TW\nFu", "TW u", "TQ==TWFu",
                            "T===", "====", "TR==", "TWF=", "-_-_", "TWFu\n"}) {
        EXPECT_FALSE(decoded(bad)) << bad;
    }
    const std::string encoded = base64Encode(std::string_view("\x01\x02\x03\x04"));
    // Three of the four bytes fill the first group, and the one left over needs two padding signs.
    EXPECT_EQ(encoded, "AQIDBA==");
    const std::vector<std::uint8_t> bytes{0xfb, 0xff, 0xbf};
    // The same bytes as "+/+/" above, now with the two letters that are replaced in the URL
    // alphabet.
    EXPECT_EQ(base64UrlEncodeUnpadded(bytes), "-_-_");
    EXPECT_EQ(base64UrlEncodeUnpadded(std::vector<std::uint8_t>{1}), "AQ");
}

} // namespace
} // namespace tarvik
