// libFuzzer target for the native JSON reader. Besides "no crash, no hang, only FormatError",
// every document the reader accepts must survive both writers unchanged.

#include "ProjectTreeRoundTrip.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tarvik;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    (void)TarvikFileFormat::looksLikeJson(bytes);
    XmlNodePtr tree;
    try {
        tree = TarvikFileFormat::read(bytes);
    } catch (const TarvikFileFormat::FormatError&) {
        return 0;
    }
    fuzz::requireRoundTrips(*tree);
    return 0;
}
