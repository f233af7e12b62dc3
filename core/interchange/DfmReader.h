#pragma once

#include "interchange/DfmObject.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tarvik {

/// Reads form text, the older SCADA program's readable tree of objects.
namespace DfmReader {

/// Objects, lists and collections nested deeper than this are refused, so that a crafted file
/// cannot exhaust the stack of the recursive reader.
inline constexpr int maxNesting = 256;

/// The root object of the text (UTF-8) with all its children; text after its end is ignored.
/// Throws DfmError at the first fault.
DfmObject::Ptr parse(std::string_view text);

/// A form file's bytes as UTF-8 text: as they are when they are UTF-8, else as Windows-1250,
/// else as UTF-8 with every broken sequence replaced by U+FFFD. Never fails.
std::string text(std::span<const std::uint8_t> bytes);
std::string text(std::string_view bytes);

} // namespace DfmReader

} // namespace tarvik
