#include "updater/ReleaseSignature.h"

#include "Base64.h"

#include <openssl/evp.h>

#include <memory>
#include <string>

namespace tarvik {

namespace {

struct KeyDeleter {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct ContextDeleter {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

} // namespace

bool ReleaseSignature::verify(std::string_view text, const std::array<std::uint8_t, 32>& digest,
                              const ReleaseKeys& keys) {
    if (text.ends_with('\n')) {
        text.remove_suffix(1);
    }
    const std::size_t space = text.find(' ');
    if (space == std::string_view::npos) {
        return false;
    }
    const auto key = keys.find(std::string(text.substr(0, space)));
    const auto signature = base64DecodeStrict(text.substr(space + 1));
    if (key == keys.end() || !signature || signature->size() != 64) {
        return false;
    }
    const std::unique_ptr<EVP_PKEY, KeyDeleter> publicKey(EVP_PKEY_new_raw_public_key(
        EVP_PKEY_ED25519, nullptr, key->second.data(), key->second.size()));
    const std::unique_ptr<EVP_MD_CTX, ContextDeleter> context(EVP_MD_CTX_new());
    if (!publicKey || !context ||
        EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, publicKey.get()) != 1) {
        return false;
    }
    return EVP_DigestVerify(context.get(), signature->data(), signature->size(), digest.data(),
                            digest.size()) == 1;
}

} // namespace tarvik
