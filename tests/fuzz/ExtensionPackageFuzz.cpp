// Feeds arbitrary bytes through the extension package reader and its check.
#include "ExtensionPackageReading.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tarvik::fuzz::readExtensionPackage(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
