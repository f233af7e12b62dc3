// Feeds arbitrary bytes through the breadboard layout reader: a text either reads as a layout
// that writes back and reads again to the same layout, or reads as none; nothing throws.

#include "breadboard/BreadboardLayout.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto layout = tarvik::BreadboardLayout::fromJson(text);
    if (layout) {
        const auto written = layout->jsonText();
        if (written && tarvik::BreadboardLayout::fromJson(*written) != layout) {
            std::abort();
        }
    }
    return 0;
}
