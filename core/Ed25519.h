#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace tarvik {

/// Ed25519 public keys, by the key id a signature names.
using Ed25519Keys = std::map<std::string, std::array<std::uint8_t, 32>>;

/// Whether the signature is the key's Ed25519 signature over the message.
bool verifyEd25519(const std::array<std::uint8_t, 32>& publicKey, std::string_view signature,
                   std::string_view message);

} // namespace tarvik
