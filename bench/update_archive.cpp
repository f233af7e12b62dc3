// The check of a downloaded release archive. BM_StreamedCheck reads a 200 MB archive from the
// disk in the pieces a download brings, hashes it on the way and checks its signature, beside
// BM_InMemorySHA256, OpenSSL's one-shot SHA-256 of the same bytes already in memory (goal: the
// check within 1.5 times of it).

#include "Base64.h"
#include "updater/ReleaseSignature.h"
#include "updater/SHA256Stream.h"

#include <benchmark/benchmark.h>

#include <openssl/evp.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace {

using namespace tarvik;

constexpr std::size_t archiveBytes = 200u << 20;
// What libcurl hands over per write at most.
constexpr std::size_t pieceBytes = 16u << 10;

/// The archive on disk and in memory, with a signature by a key of its own.
struct Archive {
    std::string bytes;
    std::filesystem::path path;
    ReleaseKeys keys;
    std::string signature;

    Archive() {
        std::mt19937_64 engine(7);
        bytes.resize(archiveBytes);
        for (std::size_t i = 0; i + 8 <= bytes.size(); i += 8) {
            const std::uint64_t value = engine();
            std::memcpy(bytes.data() + i, &value, 8);
        }
        path = std::filesystem::temp_directory_path() / "tarvik-bench-archive.tar.gz";
        std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));

        EVP_PKEY* key = nullptr;
        EVP_PKEY_CTX* context = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
        EVP_PKEY_keygen_init(context);
        EVP_PKEY_keygen(context, &key);
        EVP_PKEY_CTX_free(context);
        std::array<std::uint8_t, 32> publicKey{};
        std::size_t size = publicKey.size();
        EVP_PKEY_get_raw_public_key(key, publicKey.data(), &size);
        keys = {{"bench", publicKey}};

        std::array<std::uint8_t, 32> digest{};
        unsigned int digestSize = 0;
        EVP_Digest(bytes.data(), bytes.size(), digest.data(), &digestSize, EVP_sha256(), nullptr);
        std::array<std::uint8_t, 64> signed_{};
        std::size_t signedSize = signed_.size();
        EVP_MD_CTX* signer = EVP_MD_CTX_new();
        EVP_DigestSignInit(signer, nullptr, nullptr, nullptr, key);
        EVP_DigestSign(signer, signed_.data(), &signedSize, digest.data(), digest.size());
        EVP_MD_CTX_free(signer);
        EVP_PKEY_free(key);
        signature = "bench " + base64Encode(std::span<const std::uint8_t>(signed_));
    }
    ~Archive() {
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
    }
};

Archive& archive() {
    static Archive made;
    return made;
}

void BM_StreamedCheck(benchmark::State& state) {
    Archive& source = archive();
    std::string piece(pieceBytes, '\0');
    for (auto _ : state) {
        std::FILE* file = std::fopen(source.path.c_str(), "rb");
        SHA256Stream digest;
        std::size_t read = 0;
        while ((read = std::fread(piece.data(), 1, piece.size(), file)) > 0) {
            digest.add(std::string_view(piece.data(), read));
        }
        std::fclose(file);
        const bool good = ReleaseSignature::verify(source.signature, digest.finish(), source.keys);
        if (!good) {
            state.SkipWithError("the signature did not verify");
        }
        benchmark::DoNotOptimize(good);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(archiveBytes));
}
BENCHMARK(BM_StreamedCheck)->Unit(benchmark::kMillisecond);

void BM_InMemorySHA256(benchmark::State& state) {
    Archive& source = archive();
    std::array<std::uint8_t, 32> digest{};
    for (auto _ : state) {
        unsigned int size = 0;
        EVP_Digest(source.bytes.data(), source.bytes.size(), digest.data(), &size, EVP_sha256(),
                   nullptr);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(archiveBytes));
}
BENCHMARK(BM_InMemorySHA256)->Unit(benchmark::kMillisecond);

} // namespace
