// libFuzzer target for the XML reader. Besides "no crash, no hang, only XMLParseError", every
// document the reader accepts must survive both writers unchanged.

#include "project/TarvikFileFormat.h"
#include "project/XmlReader.h"
#include "project/XmlWriter.h"

#include "../core/project/TreeEquality.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void require(const std::optional<std::string>& difference, const char* step) {
    if (difference) {
        std::fprintf(stderr, "%s changed the tree: %s\n", step, difference->c_str());
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tarvik;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    XmlNodePtr tree;
    try {
        tree = XmlReader::parse(bytes);
    } catch (const XMLParseError&) {
        return 0;
    }
    // Anything thrown from here on is a fault and ends the run.
    const std::string xml = XmlWriter::write(*tree);
    const XmlNodePtr fromXml = XmlReader::parse(xml);
    require(testing::treeDifference(*tree, *fromXml), "XML writer then reader");
    if (XmlWriter::write(*fromXml) != xml) {
        std::fprintf(stderr, "XML writer is not deterministic\n");
        std::abort();
    }
    const XmlNodePtr fromJson = TarvikFileFormat::read(TarvikFileFormat::write(*tree));
    require(testing::treeDifference(*tree, *fromJson), "JSON writer then reader");
    return 0;
}
