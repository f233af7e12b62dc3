#pragma once

#include <nlohmann/json.hpp>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace tarvik {

/// A date as the service writes it: whole seconds in UTC.
using ServiceDate = std::chrono::sys_seconds;

/// The service's forms of dates and identifiers. Readers throw JsonFieldError.
namespace ServiceJson {

/// "2024-09-01T08:00:00Z" or with an offset "+02:00"; no fractional seconds, nothing else.
std::optional<ServiceDate> parseDate(std::string_view text);
/// The date in UTC with "Z".
std::string formatDate(ServiceDate date);
/// 36 characters 8-4-4-4-12 of hexadecimal digits in either case, given back upper-cased.
std::optional<std::string> parseUuid(std::string_view text);

ServiceDate requiredDate(const nlohmann::json& object, std::string_view key);
std::optional<ServiceDate> optionalDate(const nlohmann::json& object, std::string_view key);
std::string requiredUuid(const nlohmann::json& object, std::string_view key);

/// Sets the member to the date's text when there is one.
void putDate(nlohmann::ordered_json& object, const char* key,
             const std::optional<ServiceDate>& date);

} // namespace ServiceJson

} // namespace tarvik
