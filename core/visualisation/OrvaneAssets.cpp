/*
 * Locates the visualisation's web pages among the resources, looking at the disk again on each
 * call; hostPage() builds on folder() and does not check that the page itself exists.
 */
#include "visualisation/OrvaneAssets.h"

#include "Resources.h"

#include <system_error>

namespace tarvik::OrvaneAssets {

std::optional<std::filesystem::path> folder() {
    std::filesystem::path path = resourcePath("orvane");
    std::error_code error;
    if (!std::filesystem::is_directory(path, error)) {
        return std::nullopt;
    }
    return path;
}

std::optional<std::filesystem::path> hostPage() {
    const auto found = folder();
    if (!found) {
        return std::nullopt;
    }
    return *found / "host.html";
}

} // namespace tarvik::OrvaneAssets
