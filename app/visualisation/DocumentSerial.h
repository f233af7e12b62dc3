#pragma once

#include <cstdint>

namespace tarvik {

class QvnDocument;

/// The number of an open document among the documents of this run, given on the first ask and
/// never to another, so the per-document registries of the visualisation never take a new
/// document at a freed address for a closed one. Main thread only.
std::uint64_t documentSerial(QvnDocument& document);

} // namespace tarvik
