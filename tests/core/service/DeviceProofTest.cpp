/*
 * These tests pin the text that a device signs for an HTTP request and the headers that carry the
 * proof. The digest and canonical text are checked first, then the path taken from the URL.
 * Signing is then checked end to end: the expected canonical text is rebuilt from the headers that
 * sign() wrote and verified against the key's public key. Two failure paths and the version and
 * app grammar close the set.
 */
#include "service/DeviceProof.h"
#include "service/PlatformDeviceKey.h"
#include "service/SHA256Digest.h"
#include "support/ProofCheck.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tarvik {
namespace {

// SHA-256 of the empty input in hex, which also stands in the canonical text for an absent body or
// credential.
constexpr const char* kEmptyDigest =
    "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

// The last piece is pushed even when it is empty, so a trailing newline would show up as one more
// entry.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        result.push_back(text.substr(start, end - start));
    }
    result.push_back(text.substr(start));
    return result;
}

TEST(SHA256DigestTest, MatchesKnownValues) {
    EXPECT_EQ(SHA256Digest::hex(""), kEmptyDigest);
    EXPECT_EQ(SHA256Digest::hex("abc"),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // At 56 bytes this message leaves no room for the padding byte and the 8-byte length in one
    // 64-byte block, so it exercises a second block.
    EXPECT_EQ(SHA256Digest::hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    // hexBytes gives one two-digit string per byte, so a 32-byte digest yields 32 entries.
    const auto parts = SHA256Digest::hexBytes(SHA256Digest::of(""));
    ASSERT_EQ(parts.size(), 32u);
    EXPECT_EQ(parts.front(), "e3");
    EXPECT_EQ(parts.back(), "55");
}

TEST(DeviceProofTest, CanonicalTextHasEightLinesInOrder) {
    // The method goes in as "post" and must come out as "POST"; the other values pass through
    // unchanged.
    const std::string text = DeviceProof::canonicalText(
        "post", "/v1/me?x=1", 1700000000, "NONCE", "linux/0.1", "body-digest", "credential-digest");
    // Seven newlines separate eight lines, so no newline follows the last one.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 7);
    EXPECT_EQ(lines(text),
              (std::vector<std::string>{"vhhgot-kthso-9", "POST", "/v1/me?x=1", "1700000000",
                                        "NONCE", "linux/0.1", "body-digest", "credential-digest"}));
}

// The path is signed as written: escapes such as %2F stay encoded and a bare "?" is kept. A
// missing path becomes "/", even before a query ("?q" gives "/?q"), and the fragment is dropped.
TEST(DeviceProofTest, PathKeepsTheURLsEncodingAndQuery) {
    struct Case {
        const char* url;
        const char* path;
    } const cases[] = {
        {"https://id.tarvik.cz", "/"},
        {"https://id.tarvik.cz/", "/"},
        {"https://id.tarvik.cz/a/b?c=1&d=%20", "/a/b?c=1&d=%20"},
        {"https://id.tarvik.cz/a%2Fb/c", "/a%2Fb/c"},
        {"https://id.tarvik.cz/v1/x?", "/v1/x?"},
        {"http://127.0.0.1:8080?q", "/?q"},
        {"https://id.tarvik.cz/p#frag", "/p"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DeviceProof::path(c.url), c.path) << c.url;
    }
}

TEST(DeviceProofTest, SignsWhatTheCanonicalTextSays) {
    const auto key = PlatformDeviceKey::make();
    HttpRequest request;
    // The method is left at its default, which the check below expects to be signed as GET.
    request.url = "https://id.tarvik.cz";
    // With 900 ms past the second, rounding would give 1700000001; the header must hold the
    // truncated 1700000000.
    const auto now =
        std::chrono::system_clock::time_point(std::chrono::milliseconds(1'700'000'000'900));
    DeviceProof::sign(request, "", *key, "linux/0.1", now);

    const auto nonce = request.headers.value(DeviceProof::nonceHeader);
    const auto signature = request.headers.value(DeviceProof::signatureHeader);
    // Both optionals are dereferenced below, so the test has to stop here if either header is
    // missing.
    ASSERT_TRUE(nonce && signature);
    EXPECT_EQ(request.headers.value(DeviceProof::appHeader), "linux/0.1");
    EXPECT_EQ(request.headers.value(DeviceProof::timeHeader), "1700000000");
    // In base64 without padding, 16 bytes take 22 characters and the 64 bytes of a raw signature
    // take 86.
    EXPECT_EQ(nonce->size(), 22u);
    EXPECT_EQ(signature->size(), 86u);
    // The URL alphabet uses "-" and "_" in place of "+" and "/", and no "=" padding is written.
    for (const std::string* text : {&*nonce, &*signature}) {
        EXPECT_EQ(text->find_first_of("=+/"), std::string::npos) << *text;
    }
    // The nonce is random, so it is read back from the header; body and credential are both empty
    // and share one digest.
    const std::string canonical = DeviceProof::canonicalText(
        "GET", "/", 1700000000, *nonce, "linux/0.1", kEmptyDigest, kEmptyDigest);
    const auto raw = test::decodeUrlBase64(*signature);
    ASSERT_TRUE(raw);
    EXPECT_TRUE(test::verifyRawSignature(key->publicKey(), canonical, *raw));

    // A lower-case method is signed upper-cased, and a new signature draws a new nonce.
    HttpRequest again;
    again.method = "patch";
    again.url = "https://id.tarvik.cz/v1/me";
    again.body = "{}";
    DeviceProof::sign(again, "token", *key, "linux/0.1", now);
    EXPECT_NE(again.headers.value(DeviceProof::nonceHeader), nonce);
    // The last two lines are the digests of the body and then the credential; swapping them would
    // make verification fail.
    const std::string patched = DeviceProof::canonicalText(
        "PATCH", "/v1/me", 1700000000, *again.headers.value(DeviceProof::nonceHeader), "linux/0.1",
        SHA256Digest::hex("{}"), SHA256Digest::hex("token"));
    EXPECT_TRUE(test::verifyRawSignature(
        key->publicKey(), patched,
        *test::decodeUrlBase64(*again.headers.value(DeviceProof::signatureHeader))));
}

// Without a URL, sign() returns normally and adds no header at all, rather than a partial set.
TEST(DeviceProofTest, RequestWithoutURLStaysUnsigned) {
    const auto key = PlatformDeviceKey::make();
    HttpRequest request;
    DeviceProof::sign(request, "", *key, "linux/0.1", std::chrono::system_clock::now());
    EXPECT_TRUE(request.headers.entries().empty());
}

TEST(DeviceProofTest, SigningFailureOfTheKeyReachesTheCaller) {
    // Only signature() throws, while digest() gives real results, so the expected DeviceKeyError
    // cannot come from hashing.
    struct BrokenKey : DeviceKey {
        std::vector<std::uint8_t> publicKey() const override { return {}; }
        std::vector<std::uint8_t> storedRepresentation() const override { return {}; }
        std::vector<std::uint8_t> signature(std::string_view) const override {
            throw DeviceKeyError();
        }
        std::string digest(std::string_view bytes) const override {
            return SHA256Digest::hex(bytes);
        }
    } broken;
    HttpRequest request;
    request.method = "GET";
    request.url = "https://id.tarvik.cz/";
    EXPECT_THROW(
        DeviceProof::sign(request, "", broken, "linux/0.1", std::chrono::system_clock::now()),
        DeviceKeyError);
    EXPECT_FALSE(request.headers.contains(DeviceProof::signatureHeader));
}

TEST(DeviceProofTest, VersionGrammar) {
    using V = DeviceProof::Version;
    // A version is a run of numbers with an optional last part that starts with a letter:
    // "1.2.beta1" splits into "1.2" and "beta1".
    EXPECT_EQ(DeviceProof::parseVersion("1.2.3"), (V{"1.2.3", std::nullopt}));
    EXPECT_EQ(DeviceProof::parseVersion("1.2.beta1"), (V{"1.2", "beta1"}));
    EXPECT_EQ(DeviceProof::parseVersion("7"), (V{"7", std::nullopt}));
    // Refused here are empty parts, a hyphen, a suffix with no number before it or with a part
    // after it, a ten-digit number, a 33-character version and a 17-character suffix.
    for (const char* bad : {"", "1.2.3-beta", "1..2", "1.2.", "beta", "1.beta.2", "1.1234567890",
                            "1.2.3.4.5.6.7.8.9.10.11.12.13.141", "1.b-c", "1.a2345678901234567"}) {
        EXPECT_FALSE(DeviceProof::isValidVersion(bad)) << bad;
    }
    // Guards the length of the long case above, which is meant to fail for its length and not for
    // its form.
    EXPECT_EQ(std::string("1.2.3.4.5.6.7.8.9.10.11.12.13.141").size(), 33u);

    // The platform name is lower-cased, so "MacOS" and "macos" give the same App.
    EXPECT_EQ(DeviceProof::parseApp("MacOS/1.0"), (DeviceProof::App{"macos", "1.0"}));
    EXPECT_EQ(DeviceProof::parseApp("linux/0.1"), (DeviceProof::App{"linux", "0.1"}));
    for (const char* bad : {"/1.0", "macos", "macos/1.0/x", "linux/"}) {
        EXPECT_FALSE(DeviceProof::parseApp(bad)) << bad;
    }
}

} // namespace
} // namespace tarvik
