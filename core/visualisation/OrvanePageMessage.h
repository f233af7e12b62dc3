#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <optional>
#include <string_view>

namespace tarvik {

/// What a visualisation page posts to the application, read as untrusted input.
namespace OrvanePageMessage {

/// Longer posts are dropped unread.
constexpr std::size_t maxBytes = std::size_t{64} << 20;

/// The message: a JSON object with a text "t", within maxBytes and the JSON depth limit; none
/// for anything else.
std::optional<nlohmann::json> read(std::string_view text);

} // namespace OrvanePageMessage

} // namespace tarvik
