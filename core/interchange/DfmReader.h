#pragma once

#include "interchange/DfmObject.h"

#include <cstddef>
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

/// The parts (objects, properties and the items of lists, collections and sets) one text may
/// hold. Each costs tens of bytes in the tree, and more in what is made of it, while it may take
/// two characters of text: without a bound, a crafted file well under the size limit of the
/// callers would exhaust memory. Real projects hold a few ten thousand.
inline constexpr std::size_t maxParts = 1'000'000;

/// The root object of the text (UTF-8) with all its children; text after its end is ignored.
/// Throws DfmError at the first fault, DfmSizeError beyond `limit` parts.
DfmObject::Ptr parse(std::string_view text, std::size_t limit = maxParts);

/// A form file's bytes as UTF-8 text: as they are when they are UTF-8, else as Windows-1250,
/// else as UTF-8 with every broken sequence replaced by U+FFFD. Never fails.
std::string text(std::span<const std::uint8_t> bytes);
std::string text(std::string_view bytes);

} // namespace DfmReader

} // namespace tarvik
