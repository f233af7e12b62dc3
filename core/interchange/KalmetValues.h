#pragma once

#include "interchange/DfmObject.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace tarvik::KalmetImporter {

/// An int as it is, a double with its fraction dropped; none for other values, and for a
/// double that is not finite or lies beyond 64 bits.
std::optional<std::int64_t> intValue(const DfmValue* value);
/// a + b, stopping at the ends of the 64-bit range: crafted positions and offsets cannot wrap.
std::int64_t saturatingAdd(std::int64_t a, std::int64_t b);
/// An int or a double as a JSON number; none for other values.
std::optional<nlohmann::json> number(const DfmValue* value);
std::optional<double> numberValue(const DfmValue* value);
/// Only a string gives its text.
std::optional<std::string> text(const DfmValue* value);
/// The identifier's text, when the value is one.
std::optional<std::string> ident(const DfmValue* value);
/// A colour 0x00BBGGRR (0 to 0xFFFFFF) or a named colour as "#RRGGBB"; none otherwise.
std::optional<std::string> colour(const DfmValue* value);
/// The zones of a panel with LowColorValue and HighColorValue; none without both.
std::optional<nlohmann::json> panelZones(const DfmObject& object);
/// The items of a combo box's Items.Strings list; none when it is no list. `eachItem` is called
/// before every item, so that a long list can tell its progress and be stopped.
std::optional<nlohmann::json> options(const DfmObject& object,
                                      const std::function<void()>& eachItem = {});

} // namespace tarvik::KalmetImporter
