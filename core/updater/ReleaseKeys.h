#pragma once

#include "Ed25519.h"

namespace tarvik {

/// Ed25519 public keys that may sign a release archive, by key id.
using ReleaseKeys = Ed25519Keys;

/// The keys this build trusts; a release signed by any other key is never installed.
const ReleaseKeys& builtInReleaseKeys();

} // namespace tarvik
