#pragma once

#include <random>
#include <string>

namespace tarvik {

/// A new random (version 4) UUID in the upper-case standard form, e.g.
/// "3F0C9A52-1B2D-4E5F-8A9B-0C1D2E3F4A5B": project identities and other ids stored in files.
std::string newUuidText();

/// The same form drawn from the caller's engine: for many ids that must differ from each
/// other but need not be unpredictable (the findings of one check), without asking the system
/// for randomness per id.
std::string newUuidText(std::mt19937_64& engine);

} // namespace tarvik
