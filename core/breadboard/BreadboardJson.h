#pragma once

#include "Error.h"
#include "breadboard/PlacedComponent.h"
#include "breadboard/PlcCable.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarvik {

/// A stored breadboard record that cannot be read; the whole document that holds it fails.
class BreadboardFormatError : public Error {
public:
    using Error::Error;
};

/// A breadboard record that JSON cannot carry (a real that is not finite).
class BreadboardEncodeError : public Error {
public:
    using Error::Error;
};

/// The JSON form of the breadboard records: raw-value texts for the enumerations, one-key case
/// objects ({"row":{"_0":"A","_1":5}}) for holes and sources, upper-case UUIDs, whole reals as
/// integers, absent optional fields left out.
namespace BreadboardJson {

nlohmann::json write(const BreadboardHole& hole);
nlohmann::json write(const PlcPinSource& source);
nlohmann::json write(const PlacedComponent& part);
nlohmann::json write(const PlcCable& cable);
/// A whole finite real as an integer (25, not 25.0); throws BreadboardEncodeError for NaN and
/// infinities.
nlohmann::json real(double value);

// The readers throw BreadboardFormatError.
BreadboardHole readHole(const nlohmann::json& value);
PlcPinSource readSource(const nlohmann::json& value);
PlacedComponent readComponent(const nlohmann::json& value);
PlcCable readCable(const nlohmann::json& value);

/// The value under a key that must be there.
const nlohmann::json& required(const nlohmann::json& object, std::string_view key);
/// The value under an optional key; none when missing or null.
const nlohmann::json* optional(const nlohmann::json& object, std::string_view key);
std::int64_t integer(const nlohmann::json& value);
double number(const nlohmann::json& value);
bool boolean(const nlohmann::json& value);
const std::string& text(const nlohmann::json& value);
/// A UUID in either case, returned in upper case.
std::string uuid(const nlohmann::json& value);
const nlohmann::json& object(const nlohmann::json& value);
const nlohmann::json& array(const nlohmann::json& value);

} // namespace BreadboardJson

} // namespace tarvik
