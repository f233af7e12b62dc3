#pragma once

#include <filesystem>
#include <optional>

namespace tarvik {

/// The shipped web pages of the visualisation: the "orvane" folder among the resources.
namespace OrvaneAssets {

/// The "orvane" resource folder; none when the resources lack it.
std::optional<std::filesystem::path> folder();
/// "host.html" in that folder, the page that hosts a visualisation; none without the folder.
std::optional<std::filesystem::path> hostPage();

} // namespace OrvaneAssets

} // namespace tarvik
