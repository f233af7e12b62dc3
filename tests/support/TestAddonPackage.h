#pragma once

#include "extensions/AddonPackage.h"
#include "support/UpdateTestRelease.h"

#include <string>

namespace tarvik::test {

/// The header of a good package of the library: this machine's platform, the size and the
/// digest of the library and the key's id.
AddonPackage::Header addonHeader(const std::string& name, const std::string& library,
                                 const std::string& appVersion, const TestReleaseKey& key);

/// The package's bytes with the header signed by the key.
std::string signedAddonPackage(const AddonPackage::Header& header, const std::string& library,
                               const TestReleaseKey& key);

} // namespace tarvik::test
