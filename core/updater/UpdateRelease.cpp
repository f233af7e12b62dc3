#include "updater/UpdateRelease.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace tarvik {

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

} // namespace

bool isReleaseVersion(std::string_view version) {
    int numbers = 0;
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = version.find('.', start);
        const std::string_view number = version.substr(start, dot - start);
        // Nine digits at most keep a number an ordinary one, not a file name in disguise.
        if (number.empty() || number.size() > 9 ||
            !std::all_of(number.begin(), number.end(), isDigit)) {
            return false;
        }
        ++numbers;
        if (dot == std::string_view::npos) {
            return numbers <= 4;
        }
        start = dot + 1;
    }
}

bool isAcceptedDownloadURL(std::string_view url) {
    const bool printable = std::all_of(url.begin(), url.end(), [](char c) {
        return static_cast<unsigned char>(c) > 0x20 && static_cast<unsigned char>(c) < 0x7f;
    });
    if (!printable) {
        return false;
    }
    if (url.starts_with("https://")) {
        const std::string_view authority = url.substr(8, url.substr(8).find_first_of("/?#"));
        // No user information, which could hide the real host.
        return !authority.empty() && authority.find('@') == std::string_view::npos &&
               authority.front() != ':';
    }
    if (url.starts_with("http://127.0.0.1")) {
        const std::string_view rest = url.substr(16);
        return rest.empty() || rest.front() == ':' || rest.front() == '/';
    }
    return false;
}

std::optional<UpdateRelease> UpdateRelease::decode(const nlohmann::json& value) {
    if (!value.is_object()) {
        return std::nullopt;
    }
    const auto text = [&](const char* key) -> const nlohmann::json* {
        const auto found = value.find(key);
        return found != value.end() && found->is_string() ? &*found : nullptr;
    };
    const nlohmann::json* version = text("version");
    const nlohmann::json* url = text("url");
    const nlohmann::json* sha256 = text("sha256");
    if (version == nullptr || url == nullptr || sha256 == nullptr) {
        return std::nullopt;
    }
    UpdateRelease release{.version = version->get<std::string>(),
                          .url = url->get<std::string>(),
                          .sha256 = sha256->get<std::string>(),
                          .notes = std::nullopt};
    if (const auto notes = value.find("notes"); notes != value.end() && !notes->is_null()) {
        if (!notes->is_string()) {
            return std::nullopt;
        }
        release.notes = notes->get<std::string>();
    }
    if (!isReleaseVersion(release.version) || !isAcceptedDownloadURL(release.url)) {
        return std::nullopt;
    }
    return release;
}

} // namespace tarvik
