#pragma once

#include "catalog/ResolvedPins.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik {

/// Small text helpers of the plan builders and their messages.
namespace PlanText {

/// Without spaces and tabs at both ends (line breaks stay).
std::string_view trimmedBlanks(std::string_view text);
std::string asciiLower(std::string_view text);
std::string asciiUpper(std::string_view text);
/// The first count characters (code points) of UTF-8 text.
std::string firstCharacters(std::string_view text, std::size_t count);
/// Lower case by the Unicode rules (Č becomes č).
std::string lowerCased(std::string_view text);
/// Equal after Unicode case folding.
bool equalIgnoringCase(std::string_view a, std::string_view b);
/// A decimal integer with an optional sign and nothing else.
std::optional<std::int64_t> signedDecimal(std::string_view text);
/// The items joined with ", ".
std::string joined(const std::vector<std::string>& items);
/// ["a", "b\"c"]: each text quoted with quotation marks and backslashes escaped.
std::string quotedList(const std::vector<std::string>& items);
/// The labels joined with ", ", or "žádné" without pins.
std::string pinList(const std::vector<ResolvedPin>& pins);

} // namespace PlanText

} // namespace tarvik
