/*
 * Builds add-on packages for tests in two steps, first a header that fits the library and then the
 * signed bytes, so a test can change the header in between.
 */
#include "support/TestAddonPackage.h"

#include "service/SHA256Digest.h"

namespace tarvik::test {

AddonPackage::Header addonHeader(const std::string& name, const std::string& library,
                                 const std::string& appVersion, const TestReleaseKey& key) {
    return {.name = name,
            .platform = AddonPackage::platform(),
            .appVersion = appVersion,
            .size = static_cast<std::int64_t>(library.size()),
            .sha256 = SHA256Digest::hex(library),
            .keyId = key.id()};
}

std::string signedAddonPackage(const AddonPackage::Header& header, const std::string& library,
                               const TestReleaseKey& key) {
    // The signature covers this exact text, so the same string is signed and written.
    const std::string text = header.toJson();
    return AddonPackage::write(text, key.sign(text), library);
}

} // namespace tarvik::test
