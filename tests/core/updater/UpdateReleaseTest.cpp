/*
 * Pins down which release descriptions decode, which download addresses are accepted and which
 * signature files verify. Most checks are tables of an input and its expected outcome, run through
 * one loop that prints the row's name or address when it fails. The decoding tests start from one
 * small valid JSON object and spoil one part of it, while the signature test makes its own keys
 * and alters a file that verifies. Nothing is downloaded: the functions under test get plain
 * values.
 */
#include "updater/UpdateRelease.h"
#include "service/SHA256Digest.h"
#include "support/UpdateTestRelease.h"
#include "updater/ReleaseSignature.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace tarvik {
namespace {

// Well formed, with 64 hex digits, so that a refused row fails for its version or address and not
// for its digest.
const char* const kDigest = "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08";

// Three keys without notes are enough to decode. Rows that need a missing key or a number as the
// version spell out their object, because this helper takes only strings.
nlohmann::json release(const char* version, const char* url) {
    return {{"version", version}, {"url", url}, {"sha256", kDigest}};
}

TEST(UpdateReleaseTest, DecodesOnlyWhatCanBeInstalledSafely) {
    struct Case {
        const char* name;
        nlohmann::json value;
        bool decodes;
    };
    const Case cases[] = {
        {"https", release("1.2", "https://example.org/t.tar.gz"), true},
        {"local http for tests", release("1.2", "http://127.0.0.1:8080/t.tar.gz"), true},
        {"four numbers", release("1.2.3.4", "https://example.org/t"), true},
        {"plain http elsewhere", release("1.2", "http://example.org/t.tar.gz"), false},
        {"http to a host that starts like the loopback", release("1", "http://127.0.0.1.ex.org/t"),
         false},
        {"file address", release("1.2", "file:///etc/passwd"), false},
        {"user information", release("1.2", "https://a@evil.org/t"), false},
        {"space in address", release("1.2", "https://example.org/a b"), false},
        {"five numbers", release("1.2.3.4.5", "https://example.org/t"), false},
        {"path in version", release("../1", "https://example.org/t"), false},
        {"slash in version", release("1/2", "https://example.org/t"), false},
        {"empty part", release("1..2", "https://example.org/t"), false},
        {"letters", release("1.2-beta", "https://example.org/t"), false},
        {"empty version", release("", "https://example.org/t"), false},
        {"no url", {{"version", "1"}, {"sha256", kDigest}}, false},
        {"number as version",
         {{"version", 1}, {"url", "https://e.org/t"}, {"sha256", kDigest}},
         false},
        {"not an object", nlohmann::json::array(), false},
    };
    for (const Case& c : cases) {
        // Only the presence of a result is compared, so a row cannot tell which rule refused it. A
        // new row should therefore break one rule and keep the rest valid.
        EXPECT_EQ(UpdateRelease::decode(c.value).has_value(), c.decodes) << c.name;
    }
}

// The host is the one the transfer connects to, however the address is spelt.
TEST(UpdateReleaseTest, ArchivesComeOverVerifiedHttpsOrFromTheLoopbackOnly) {
    const struct {
        const char* url;
        bool accepted;
    } cases[] = {
        {"https://example.org/t.tar.gz", true},
        {"http://127.0.0.1:8080/t.tar.gz", true},
        {"http://127.0.0.1/t", true},
        {"http://127.0.0.1", true},
        {"http://127.0.0.1#@127.0.0.2/t", true}, // "@127.0.0.2/t" is the fragment
        {"http://127.0.0.1:1@127.0.0.2:8080/t", false},
        {"http://127.0.0.1@127.0.0.2/t", false},
        {"http://127.0.0.1:@127.0.0.2/t", false},
        {"http://127.0.0.1%3a1@127.0.0.2/t", false},
        {"https://user@example.org/t", false},
        {"https://:secret@example.org/t", false},
        {"http://127.0.0.1.example.org/t", false},
        {"http://127.0.0.2:8080/t", false},
        {"http://localhost/t", false},
        {"http://[::1]/t", false},
        {"http://example.org/t", false},
        {"HTTP://example.org/t", false},
        {"ftp://127.0.0.1/t", false},
        {"file:///etc/passwd", false},
        {"https://", false},
        {"https://example.org:99999/t", false},
        {"https://example.org/a b", false},
        {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isAcceptedDownloadURL(c.url), c.accepted) << c.url;
    }
}

TEST(UpdateReleaseTest, NotesAreOptionalTextAndOtherKeysAreIgnored) {
    // One object is changed step by step, so "extra" stays in it for the later checks as well.
    nlohmann::json value = release("0.2", "https://example.org/t");
    value["extra"] = {1, 2};
    EXPECT_EQ(UpdateRelease::decode(value)->notes, std::nullopt);
    value["notes"] = nullptr;
    // A null counts as a missing key, whereas the empty text below is kept as a value of its own.
    EXPECT_EQ(UpdateRelease::decode(value)->notes, std::nullopt);
    value["notes"] = "";
    EXPECT_EQ(UpdateRelease::decode(value)->notes, std::optional<std::string>(""));
    value["notes"] = 3;
    // Notes of a wrong type refuse the whole release instead of being dropped.
    EXPECT_FALSE(UpdateRelease::decode(value));
}

TEST(ReleaseSignatureTest, OnlyTheTrustedKeyOverTheSameDigestPasses) {
    const test::TestReleaseKey key("k1");
    // Shares the identifier "k1" with the key above, so its file names a known key and can fail
    // only on the signature.
    const test::TestReleaseKey stranger("k1");
    const std::string archive = "archive bytes";
    const auto digest = SHA256Digest::of(archive);
    const std::string good = key.signatureFile(archive);

    EXPECT_TRUE(ReleaseSignature::verify(good, digest, key.keys()));
    // The last character of the file may be missing, but one more newline after it, as checked
    // below, is refused.
    EXPECT_TRUE(ReleaseSignature::verify(good.substr(0, good.size() - 1), digest, key.keys()));
    EXPECT_FALSE(ReleaseSignature::verify(good, SHA256Digest::of("other"), key.keys()));
    EXPECT_FALSE(ReleaseSignature::verify(stranger.signatureFile(archive), digest, key.keys()));
    // Replaces the two characters of "k1" and leaves the signature as it was, so the identifier
    // alone makes this fail.
    EXPECT_FALSE(ReleaseSignature::verify("k2" + good.substr(2), digest, key.keys()));
    EXPECT_FALSE(ReleaseSignature::verify(good + "\n", digest, key.keys()));
    EXPECT_FALSE(ReleaseSignature::verify("k1", digest, key.keys()));
    EXPECT_FALSE(ReleaseSignature::verify("", digest, key.keys()));
    // The build's own table does not trust a key made here.
    EXPECT_FALSE(ReleaseSignature::verify(good, digest, builtInReleaseKeys()));
}

} // namespace
} // namespace tarvik
