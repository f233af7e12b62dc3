#include "updater/UpdateRelease.h"

#include <curl/curl.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <memory>

namespace tarvik {

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

struct UrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct TextDeleter {
    void operator()(char* text) const { curl_free(text); }
};

/// One part of a parsed address; none when the address has no such part.
std::optional<std::string> part(CURLU* url, CURLUPart which) {
    char* text = nullptr;
    if (curl_url_get(url, which, &text, 0) != CURLUE_OK || text == nullptr) {
        return std::nullopt;
    }
    const std::unique_ptr<char, TextDeleter> owned(text);
    return std::string(text);
}

/// The address as the transfer will read it: libcurl's own parser, with the flags it uses for
/// the address it fetches, so no spelling can make the two see different hosts. None for an
/// address with blanks or control characters, or one that does not parse.
std::unique_ptr<CURLU, UrlDeleter> parsedDownloadURL(std::string_view url) {
    const bool printable = std::all_of(url.begin(), url.end(), [](char c) {
        return static_cast<unsigned char>(c) > 0x20 && static_cast<unsigned char>(c) < 0x7f;
    });
    if (!printable) {
        return nullptr;
    }
    std::unique_ptr<CURLU, UrlDeleter> parsed(curl_url());
    if (parsed && curl_url_set(parsed.get(), CURLUPART_URL, std::string(url).c_str(),
                               CURLU_GUESS_SCHEME | CURLU_NON_SUPPORT_SCHEME | CURLU_PATH_AS_IS) !=
                      CURLUE_OK) {
        parsed.reset();
    }
    return parsed;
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
    const std::unique_ptr<CURLU, UrlDeleter> parsed = parsedDownloadURL(url);
    if (!parsed) {
        return false;
    }
    // No user information, which could hide the real host.
    if (part(parsed.get(), CURLUPART_USER) || part(parsed.get(), CURLUPART_PASSWORD) ||
        part(parsed.get(), CURLUPART_OPTIONS)) {
        return false;
    }
    const std::optional<std::string> scheme = part(parsed.get(), CURLUPART_SCHEME);
    const std::optional<std::string> host = part(parsed.get(), CURLUPART_HOST);
    if (!scheme || !host || host->empty()) {
        return false;
    }
    // https verifies the server; plain http only to the loopback address the tests serve on.
    return *scheme == "https" || (*scheme == "http" && *host == "127.0.0.1");
}

std::optional<std::string> signatureURL(std::string_view archiveUrl) {
    const std::unique_ptr<CURLU, UrlDeleter> parsed = parsedDownloadURL(archiveUrl);
    if (!parsed) {
        return std::nullopt;
    }
    // Appended to the path alone: on the whole text the suffix would join the host or the
    // port when there is no path, or land in the query or the fragment.
    const std::optional<std::string> path = part(parsed.get(), CURLUPART_PATH);
    if (!path ||
        curl_url_set(parsed.get(), CURLUPART_PATH, (*path + ".sig").c_str(), 0) != CURLUE_OK) {
        return std::nullopt;
    }
    return part(parsed.get(), CURLUPART_URL);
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
