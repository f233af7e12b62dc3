/*
 * Wraps an OpenSSL digest context that the constructor sets up for SHA-256 and finish() sets up
 * again, so one object can hash several inputs in turn.
 */
#include "updater/SHA256Stream.h"

#include <openssl/evp.h>

#include <cassert>

namespace tarvik {

void SHA256Stream::Deleter::operator()(evp_md_ctx_st* context) const {
    EVP_MD_CTX_free(context);
}

SHA256Stream::SHA256Stream() : m_context(EVP_MD_CTX_new()) {
    const int ready = m_context ? EVP_DigestInit_ex(m_context.get(), EVP_sha256(), nullptr) : 0;
    assert(ready == 1 && "SHA-256 is always available");
    (void)ready;
}

SHA256Stream::~SHA256Stream() = default;

void SHA256Stream::add(std::string_view bytes) {
    EVP_DigestUpdate(m_context.get(), bytes.data(), bytes.size());
}

std::array<std::uint8_t, 32> SHA256Stream::finish() {
    std::array<std::uint8_t, 32> digest{};
    unsigned int size = 0;
    EVP_DigestFinal_ex(m_context.get(), digest.data(), &size);
    // A finalized context takes no more bytes until it is initialized again; without this line a
    // later add() would fail.
    EVP_DigestInit_ex(m_context.get(), EVP_sha256(), nullptr);
    return digest;
}

} // namespace tarvik
