/*
 * Checks a signature with OpenSSL's one-shot verification; a failure at any step, from loading the
 * key onwards, gives the same false as a signature that does not match.
 */
#include "Ed25519.h"

#include <openssl/evp.h>

#include <memory>

namespace tarvik {

namespace {

struct KeyDeleter {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct ContextDeleter {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

} // namespace

bool verifyEd25519(const std::array<std::uint8_t, 32>& publicKey, std::string_view signature,
                   std::string_view message) {
    if (signature.size() != 64) {
        return false;
    }
    const std::unique_ptr<EVP_PKEY, KeyDeleter> key(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, publicKey.data(), publicKey.size()));
    const std::unique_ptr<EVP_MD_CTX, ContextDeleter> context(EVP_MD_CTX_new());
    // No digest is named because Ed25519 does its own hashing and OpenSSL expects a null one here.
    if (!key || !context ||
        EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1) {
        return false;
    }
    // Only 1 means a match: 0 and negative error results must not be read as true.
    return EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature.data()),
                            signature.size(),
                            reinterpret_cast<const unsigned char*>(message.data()),
                            message.size()) == 1;
}

} // namespace tarvik
