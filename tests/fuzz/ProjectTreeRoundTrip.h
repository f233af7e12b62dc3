#pragma once

// What every project reader's fuzz target demands of an accepted document: it survives both
// writers unchanged, and each writer gives the same bytes again for the tree it read back.

#include "project/TarvikFileFormat.h"
#include "project/XmlReader.h"
#include "project/XmlWriter.h"

#include "../core/project/TreeEquality.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace tarvik::fuzz {

template <typename Write, typename Read>
void requireRoundTrip(const XmlNode& tree, Write write, Read read, const char* format) {
    const std::string bytes = write(tree);
    const XmlNodePtr back = read(bytes);
    if (auto difference = testing::treeDifference(tree, *back)) {
        std::fprintf(stderr, "%s writer then reader changed the tree: %s\n", format,
                     difference->c_str());
        std::abort();
    }
    if (write(*back) != bytes) {
        std::fprintf(stderr, "%s writer is not deterministic\n", format);
        std::abort();
    }
}

/// Anything thrown from here on is a fault and ends the run.
inline void requireRoundTrips(const XmlNode& tree) {
    requireRoundTrip(
        tree, [](const XmlNode& t) { return XmlWriter::write(t); },
        [](const std::string& b) { return XmlReader::parse(b); }, "XML");
    requireRoundTrip(
        tree, [](const XmlNode& t) { return TarvikFileFormat::write(t); },
        [](const std::string& b) { return TarvikFileFormat::read(b); }, "JSON");
}

} // namespace tarvik::fuzz
