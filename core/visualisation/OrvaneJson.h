#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tarvik {

/// The JSON rules every reader and writer of the visualisation shares: text nested deeper than
/// maxDepth counts as no JSON (so no walk over a parsed value recurses without end), numbers
/// are read without any cast out of range, and integral numbers are written without ".0".
namespace OrvaneJson {

constexpr std::size_t maxDepth = 512;

/// The parsed text; none for text that is no JSON or nests deeper than maxDepth.
std::optional<nlohmann::json> parse(std::string_view text);
std::optional<nlohmann::json> parse(std::span<const std::uint8_t> bytes);
/// The parsed text when it is an object, else an empty object.
nlohmann::json object(std::string_view text);
nlohmann::json object(std::span<const std::uint8_t> bytes);

/// An integral JSON number (3.0 included), saturated to 64 bits; none for anything else.
std::optional<std::int64_t> integer(const nlohmann::json& value);
/// A JSON number with its fraction cut off towards zero, saturated to 64 bits; none for
/// anything else (a Boolean included).
std::optional<std::int64_t> truncated(const nlohmann::json& value);
/// A JSON number or a Boolean (1 or 0) as a double; none for anything else.
std::optional<double> number(const nlohmann::json& value);
/// A JSON number, never a Boolean.
std::optional<double> strictNumber(const nlohmann::json& value);
/// A value's text when it is a JSON text.
std::optional<std::string> text(const nlohmann::json& value);
/// The member of an object; nullptr when the value is no object or lacks the key.
const nlohmann::json* member(const nlohmann::json& value, std::string_view key);
/// An object's member when it is a text; nullptr otherwise.
const std::string* textMember(const nlohmann::json& value, std::string_view key);
/// An object's member when it is a JSON number (never a Boolean).
std::optional<double> numberMember(const nlohmann::json& value, std::string_view key);

/// A double as JSON: an integer when it is integral and fits 64 bits exactly, else a float.
nlohmann::json numberValue(double value);
/// Compact text, keys sorted (plain json) or in their order (ordered_json), integral floats
/// without ".0"; none when the value holds text that is not UTF-8.
std::optional<std::string> write(const nlohmann::json& value);
std::optional<std::string> write(const nlohmann::ordered_json& value);

} // namespace OrvaneJson

} // namespace tarvik
