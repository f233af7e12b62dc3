#pragma once

#include "interchange/DfmObject.h"

#include <string>
#include <string_view>

namespace tarvik {

/// Writes form text: CR LF line ends, two blanks of indentation per level.
namespace DfmWriter {

/// The form text of the object and all its descendants; the root opens with the keyword
/// ("object", or "inline" for an embedded form), children always with "object".
std::string write(const DfmObject& object, std::string_view keyword);
/// The same, appended to `into` with the root at `indent`.
void write(const DfmObject& object, std::string_view keyword, std::string_view indent,
           std::string& into);

/// The literal of a text: printable ASCII in quoted runs (a quote doubled), every other
/// character as # and its decimal code; the empty text gives ''.
std::string literal(std::string_view text);

} // namespace DfmWriter

} // namespace tarvik
