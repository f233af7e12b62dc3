#pragma once

#include "catalog/BlockDef.h"
#include "compiler/ImageDecoder.h"

#include <cstdint>

/// The readers of the records inside a thread's code: the inline records of flow control and
/// of the blocks with a variable number of operands, the blocks with a record layout of their
/// own, and the records that follow a block's code layout. Each reads from the word after the
/// header and mirrors how the compiler writes that record.
namespace tarvik::ImageRecordDecoders {

/// Whether the header starts an inline record: MCompare, Set, If or Switch, Copy.
bool isInline(std::uint16_t header);

/// An inline record; its type is set, and a jump for If and Switch.
ImageDecoder::Record inlineRecord(std::uint16_t header, ImageDecoder::Reader& reader);

/// The record of a catalog block found for the header.
ImageDecoder::Record blockRecord(const BlockDef& def, std::uint16_t header,
                                 ImageDecoder::Reader& reader);

} // namespace tarvik::ImageRecordDecoders
