// Feeds arbitrary bytes through the add-on package reader and its checks.
#include "AddonPackageReading.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tarvik::fuzz::readAddonPackage(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
