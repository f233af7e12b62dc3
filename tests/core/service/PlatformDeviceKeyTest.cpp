/*
 * These tests check the software P-256 key through its whole life: creation, the stored form,
 * restoring from it, and signing. A signature is never compared byte for byte; it is verified with
 * the public key, first by the test helper and at the end by the openssl command, which shares no
 * code with the helper. The stored form is one tag byte and the 32-byte private scalar, and the
 * tests build both good and bad forms from that layout.
 */
#include "service/PlatformDeviceKey.h"
#include "support/ProofCheck.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace tarvik {
namespace {

// RFC 6979, A.2.5: the P-256 key and its deterministic signature of "sample" with SHA-256.
constexpr const char* kRfcScalar =
    "C9AFA9D845BA75166B5C215767B1D6934E50C3DB36E89B127B8A622B120F6721";
// An uncompressed point: the byte 04, then X and Y of 32 bytes each, 65 bytes in all.
constexpr const char* kRfcPublic =
    "0460FED4BA255A9D31C961EB74C6356D68C049B8923B61FA6CE669622E60F29FB6"
    "7903FE1008B8BC99A41AE9E95628BC64F2F1B20C2D7E9F5177A3C294D4462299";
// The raw form of a signature, r followed by s at 32 bytes each, with no DER wrapping.
constexpr const char* kRfcSampleSignature =
    "EFD48B2AACB6A8FD1140DD9CD45E81D69D2C877B56AAF991C34D0EA84EAF3716"
    "F7CB1C942D657C41D436C7A1B6E29F65F3E900DBB9AFF4064DC4AB2F843ACDA8";

// Builds the stored form of a software key: tag 0x00, then the scalar, so 64 hex digits give 33
// bytes.
std::vector<std::uint8_t> stored(std::string_view scalarHex) {
    std::vector<std::uint8_t> bytes{0x00};
    const auto scalar = test::fromHex(scalarHex);
    bytes.insert(bytes.end(), scalar.begin(), scalar.end());
    return bytes;
}

TEST(PlatformDeviceKeyTest, NewKeyIsSoftwareAndRestoresToTheSameKey) {
    const auto key = PlatformDeviceKey::make();
    EXPECT_FALSE(key->isSecureEnclave());
    const auto representation = key->storedRepresentation();
    ASSERT_EQ(representation.size(), 33u);
    EXPECT_EQ(representation[0], 0x00);
    const auto publicKey = key->publicKey();
    ASSERT_EQ(publicKey.size(), 65u);
    EXPECT_EQ(publicKey[0], 0x04);

    const DeviceKeyPtr restored = DeviceKeyFactory::platform().restore(representation);
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->publicKey(), publicKey);
    // Signing with the restored key and verifying with the original's public key shows that the
    // private scalar survived, not just the public point.
    const auto signature = restored->signature("message");
    ASSERT_EQ(signature.size(), 64u);
    EXPECT_TRUE(test::verifyRawSignature(publicKey, "message", signature));

    // One changed bit in the signature, or one changed letter in the message, must fail; this also
    // shows that the helper can say no.
    auto flipped = signature;
    flipped[10] ^= 0x01;
    EXPECT_FALSE(test::verifyRawSignature(publicKey, "message", flipped));
    EXPECT_FALSE(test::verifyRawSignature(publicKey, "messagf", signature));
}

TEST(PlatformDeviceKeyTest, RestoresTheRfc6979KeyToItsPublicPoint) {
    const auto key = PlatformDeviceKey::restore(stored(kRfcScalar));
    ASSERT_TRUE(key);
    EXPECT_EQ(key->publicKey(), test::fromHex(kRfcPublic));
    // The published signature tests the helper apart from our signing. Our own signature is then
    // only verified, so the signer is free to use a random nonce.
    EXPECT_TRUE(
        test::verifyRawSignature(key->publicKey(), "sample", test::fromHex(kRfcSampleSignature)));
    EXPECT_TRUE(test::verifyRawSignature(key->publicKey(), "sample", key->signature("sample")));
}

TEST(PlatformDeviceKeyTest, RefusesStoredFormsThatAreNoKey) {
    // The order n of the P-256 group. A private scalar must lie in 1 to n - 1, so 0 and n are the
    // nearest values outside the range.
    const std::string order = "FFFFFFFF00000000FFFFFFFFFFFFFFFFBCE6FAADA7179E84F3B9CAC2FC632551";
    const std::vector<std::vector<std::uint8_t>> bad = {
        {},
        {0x02, 1, 2, 3},
        std::vector<std::uint8_t>(32, 0x00), // 0x00 and 31 bytes
        std::vector<std::uint8_t>(34, 0x00), // one byte too many
        stored(std::string(64, '0')),        // d = 0
        stored(order),                       // d = n
        [] {
            // Only the tag differs from a form that restores well, so the refusal must come from
            // the tag and not from the length or the scalar.
            auto enclave = stored(kRfcScalar);
            enclave[0] = 0x01;
            return enclave;
        }(),
    };
    // A refused form gives an empty pointer and no exception; the byte count printed on failure
    // helps to find the entry.
    for (const auto& bytes : bad) {
        EXPECT_FALSE(DeviceKeyFactory::platform().restore(bytes)) << bytes.size();
    }
}

TEST(PlatformDeviceKeyTest, DigestIsTheSameForEveryKey) {
    const auto a = PlatformDeviceKey::make();
    const auto b = PlatformDeviceKey::make();
    EXPECT_EQ(a->digest(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(a->digest("x"), b->digest("x"));
}

TEST(PlatformDeviceKeyTest, SignatureVerifiesWithTheCommandLineTool) {
    // A non-zero status means that the command could not be run, so the test is skipped and not
    // failed.
    if (std::system("openssl version > /dev/null 2>&1") != 0) {
        GTEST_SKIP() << "no openssl command";
    }
    const auto key = PlatformDeviceKey::make();
    // The process ID in the name keeps test processes that run at the same time out of each
    // other's files.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("tarvik-key-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    // The stream is a temporary, so the file is flushed and closed when the statement ends, before
    // openssl reads it. size() is used as a byte count, so the elements must be one byte wide.
    const auto write = [&](const char* name, const auto& bytes) {
        std::ofstream(folder / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    };
    write("key.pem", test::publicKeyPem(key->publicKey()));
    write("message", std::string_view("canonical text"));
    // openssl expects an ECDSA signature in DER, so the raw 64 bytes are converted first.
    write("good.der", test::derSignature(key->signature("canonical text")));
    // Byte 40 lies in s, which fills bytes 32 to 63; the flip in the first test hits r.
    auto flipped = key->signature("canonical text");
    flipped[40] ^= 0x80;
    write("bad.der", test::derSignature(flipped));
    const auto verify = [&](const char* signature) {
        const std::string command = "openssl dgst -sha256 -verify '" +
                                    (folder / "key.pem").string() + "' -signature '" +
                                    (folder / signature).string() + "' '" +
                                    (folder / "message").string() + "' > /dev/null 2>&1";
        return std::system(command.c_str()) == 0;
    };
    // The good signature shows that the key file, the message and the command work, which gives
    // the failure on the next line its meaning. Both are EXPECT checks, so the folder is removed
    // even when one fails.
    EXPECT_TRUE(verify("good.der"));
    EXPECT_FALSE(verify("bad.der"));
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace tarvik
