// Feeds arbitrary bytes through the profile table reader: code page, INI lines, system command
// lines, then the name and key look-ups. A damaged file may only throw ResourceError.

#include "catalog/PlcProfiles.h"
#include "catalog/ResourceError.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    try {
        const tarvik::PlcProfiles profiles = tarvik::PlcProfiles::fromBytes(bytes, "Fuzz.ini");
        for (const std::string& name : profiles.profileNames()) {
            (void)profiles.canonicalName(name);
            (void)profiles.value("Threads", name);
            (void)profiles.value("Missing", name);
        }
        (void)profiles.canonicalName("x");
    } catch (const tarvik::ResourceError&) {
    }
    return 0;
}
