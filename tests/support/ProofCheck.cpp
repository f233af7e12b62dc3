/*
 * Checks request proofs with OpenSSL, apart from the code that makes them, and converts keys and
 * signatures for outside tools. A public point becomes an EVP_PKEY in publicPkey, which both the
 * verifier and the PEM export start from and must free. The verifier passes the raw signature
 * through derSignature first, because OpenSSL's ECDSA verification reads DER and not r||s. The
 * text decoders at the end hold no state and touch no OpenSSL objects.
 */
#include "support/ProofCheck.h"

#include "Base64.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/pem.h>

#include <memory>

namespace tarvik::test {

namespace {

// The caller owns the returned key. A point that OpenSSL cannot import gives null instead of a
// key.
EVP_PKEY* publicPkey(const std::vector<std::uint8_t>& publicKey) {
    OSSL_PARAM_BLD* builder = OSSL_PARAM_BLD_new();
    OSSL_PARAM_BLD_push_utf8_string(builder, OSSL_PKEY_PARAM_GROUP_NAME, "prime256v1", 0);
    OSSL_PARAM_BLD_push_octet_string(builder, OSSL_PKEY_PARAM_PUB_KEY, publicKey.data(),
                                     publicKey.size());
    OSSL_PARAM* params = OSSL_PARAM_BLD_to_param(builder);
    EVP_PKEY_CTX* context = EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr);
    EVP_PKEY* pkey = nullptr;
    if (EVP_PKEY_fromdata_init(context) != 1 ||
        EVP_PKEY_fromdata(context, &pkey, EVP_PKEY_PUBLIC_KEY, params) != 1) {
        pkey = nullptr;
    }
    EVP_PKEY_CTX_free(context);
    OSSL_PARAM_free(params);
    OSSL_PARAM_BLD_free(builder);
    return pkey;
}

} // namespace

std::vector<std::uint8_t> derSignature(const std::vector<std::uint8_t>& raw) {
    if (raw.size() != 64) {
        return {};
    }
    ECDSA_SIG* signature = ECDSA_SIG_new();
    // ECDSA_SIG_set0 takes over both numbers, so freeing the signature frees them too. Bytes 0 to
    // 31 are r and 32 to 63 are s, both big-endian.
    ECDSA_SIG_set0(signature, BN_bin2bn(raw.data(), 32, nullptr),
                   BN_bin2bn(raw.data() + 32, 32, nullptr));
    unsigned char* der = nullptr;
    const int size = i2d_ECDSA_SIG(signature, &der);
    // A failed encoding returns a negative size, which the clamp turns into an empty vector.
    std::vector<std::uint8_t> bytes(der, der + std::max(size, 0));
    OPENSSL_free(der);
    ECDSA_SIG_free(signature);
    return bytes;
}

bool verifyRawSignature(const std::vector<std::uint8_t>& publicKey, std::string_view message,
                        const std::vector<std::uint8_t>& rawSignature) {
    EVP_PKEY* pkey = publicPkey(publicKey);
    const std::vector<std::uint8_t> der = derSignature(rawSignature);
    if (pkey == nullptr || der.empty()) {
        EVP_PKEY_free(pkey);
        return false;
    }
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    const bool valid = EVP_DigestVerifyInit(context, nullptr, EVP_sha256(), nullptr, pkey) == 1 &&
                       EVP_DigestVerify(context, der.data(), der.size(),
                                        reinterpret_cast<const unsigned char*>(message.data()),
                                        message.size()) == 1;
    EVP_MD_CTX_free(context);
    EVP_PKEY_free(pkey);
    return valid;
}

std::string publicKeyPem(const std::vector<std::uint8_t>& publicKey) {
    EVP_PKEY* pkey = publicPkey(publicKey);
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PUBKEY(bio, pkey);
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    // The data pointer leads into the BIO's own buffer, so the text is copied before the BIO is
    // freed.
    std::string pem(data, std::size_t(size));
    BIO_free(bio);
    EVP_PKEY_free(pkey);
    return pem;
}

std::optional<std::vector<std::uint8_t>> decodeUrlBase64(std::string_view text) {
    std::string standard(text);
    for (char& c : standard) {
        // The standard alphabet's own signs are refused before the translation; afterwards they
        // could not be told from translated ones.
        if (c == '+' || c == '/' || c == '=') {
            return std::nullopt;
        }
        c = c == '-' ? '+' : c == '_' ? '/' : c;
    }
    // Padding is restored for the strict decoder: a 64-byte signature arrives as 86 characters and
    // gets two signs to reach 88.
    while (standard.size() % 4 != 0) {
        standard += '=';
    }
    return base64DecodeStrict(standard);
}

std::vector<std::uint8_t> fromHex(std::string_view hex) {
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes.push_back(
            static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    }
    return bytes;
}

} // namespace tarvik::test
