/*
 * Splits a signature text at its first space, looks up the key by the id before it and checks the
 * decoded rest against the digest; a part that does not fit gives false.
 */
#include "updater/ReleaseSignature.h"

#include "Base64.h"
#include "Ed25519.h"

#include <string>

namespace tarvik {

bool ReleaseSignature::verify(std::string_view text, const std::array<std::uint8_t, 32>& digest,
                              const ReleaseKeys& keys) {
    if (text.ends_with('\n')) {
        text.remove_suffix(1);
    }
    const std::size_t space = text.find(' ');
    if (space == std::string_view::npos) {
        return false;
    }
    const auto key = keys.find(std::string(text.substr(0, space)));
    // Just one line break was removed above, so a second one, or a second space, is still in the
    // text handed to the decoder.
    const auto signature = base64DecodeStrict(text.substr(space + 1));
    if (key == keys.end() || !signature) {
        return false;
    }
    return verifyEd25519(
        key->second,
        std::string_view(reinterpret_cast<const char*>(signature->data()), signature->size()),
        std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size()));
}

} // namespace tarvik
