// libFuzzer target for the XML reader. Besides "no crash, no hang, only XMLParseError", every
// document the reader accepts must survive both writers unchanged.

#include "ProjectTreeRoundTrip.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tarvik;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    XmlNodePtr tree;
    try {
        tree = XmlReader::parse(bytes);
    } catch (const XMLParseError&) {
        return 0;
    }
    fuzz::requireRoundTrips(*tree);
    return 0;
}
