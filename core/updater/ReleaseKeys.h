#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>

namespace tarvik {

/// Ed25519 public keys that may sign a release archive, by key id.
using ReleaseKeys = std::map<std::string, std::array<std::uint8_t, 32>>;

/// The keys this build trusts; a release signed by any other key is never installed.
const ReleaseKeys& builtInReleaseKeys();

} // namespace tarvik
