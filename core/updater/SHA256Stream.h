#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

struct evp_md_ctx_st;

namespace tarvik {

/// SHA-256 of bytes that arrive piece by piece, so that a large file is hashed while it is
/// written and never held whole.
class SHA256Stream {
public:
    SHA256Stream();
    ~SHA256Stream();
    SHA256Stream(const SHA256Stream&) = delete;
    SHA256Stream& operator=(const SHA256Stream&) = delete;

    void add(std::string_view bytes);
    /// The digest of everything added; the stream starts over afterwards.
    std::array<std::uint8_t, 32> finish();

private:
    struct Deleter {
        void operator()(evp_md_ctx_st* context) const;
    };
    std::unique_ptr<evp_md_ctx_st, Deleter> m_context;
};

} // namespace tarvik
