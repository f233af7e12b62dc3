#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik {

/// How the Kalmet export reads members of the visualisation document: a member that is missing
/// or of another form counts as absent, and a list is taken only when every entry is an object.
namespace KalmetJson {

std::optional<std::string> textAt(const nlohmann::json& object, std::string_view key);
/// A JSON number (never a Boolean).
std::optional<double> numberAt(const nlohmann::json& object, std::string_view key);
/// A JSON number cut toward zero, saturated to 64 bits.
std::optional<std::int64_t> truncatedAt(const nlohmann::json& object, std::string_view key);
/// A whole number kept to the 32-bit integers that Kalmet reads.
std::int64_t clampedToInt32(std::int64_t value);
/// The entries of a list of objects; empty for anything else.
std::vector<nlohmann::json> objectsIn(const nlohmann::json* list);
std::vector<nlohmann::json> objectsAt(const nlohmann::json& object, std::string_view key);

} // namespace KalmetJson

} // namespace tarvik
