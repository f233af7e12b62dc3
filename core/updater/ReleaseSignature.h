#pragma once

#include "updater/ReleaseKeys.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace tarvik {

/// The signature file beside a release archive: a key id, one space and the Base64 of an
/// Ed25519 signature over the archive's 32-byte SHA-256 digest (one trailing line break
/// allowed). Signing the digest lets the archive be read only once, while it downloads.
class ReleaseSignature {
public:
    /// Whether the text is such a signature by one of the keys over the digest.
    static bool verify(std::string_view text, const std::array<std::uint8_t, 32>& digest,
                       const ReleaseKeys& keys);
};

} // namespace tarvik
