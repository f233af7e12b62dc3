#pragma once

#include "catalog/BlockDef.h"
#include "project/QvnModule.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

/// Readers of block attributes that several compiler passes share.
namespace tarvik::BlockAttributes {

/// The buffer length of a "Mean" block (1 or more): its first parameter's VALUE when its pins
/// are shown, else BUFFER_LENGTH (12 when absent).
int bufferLength(const QvnModule& module);

/// INPUT_COUNT of a demultiplexer ("IDemux", "LDemux", "FDemux"; 4 when absent); none for
/// other types.
std::optional<std::int64_t> demuxOutputCount(const QvnModule& module, std::string_view type);

/// The number ranges (start, count) written in a block's value ("1, 4..6"): sorted by start,
/// merged where they overlap or touch, each number held in 16 bits.
std::vector<std::pair<std::int16_t, std::int16_t>> valueRanges(const QvnModule& module);

/// Bytes written as pairs of hexadecimal digits; only defined for an even number of digits.
std::vector<std::uint8_t> hexBytes(std::string_view text);

/// Text read as a decimal floating-point number with "," as decimal point; none otherwise.
std::optional<double> parseDecimalValue(std::string_view text);

} // namespace tarvik::BlockAttributes
