/*
 * Signs a request with the device key, and takes apart version and client texts. sign draws a
 * nonce, reduces the URL to its path line, has canonicalText join these with the time, the client
 * and two digests, and signs the result. The same client, time and nonce go into headers, so that
 * the signed text can be rebuilt from the request and its credential. Method, URL and body must be
 * final before sign is called, since a later change no longer matches the signature. parseApp
 * relies on parseVersion, and both reject malformed text by returning none.
 */
#include "service/DeviceProof.h"

#include "Base64.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <vector>

namespace tarvik::DeviceProof {

namespace {

// The first line of the signed text; changing it changes the input of each signature.
constexpr std::string_view kCanonicalTag = "vhhgot-kthso-9";

// The lambda takes an unsigned char because toupper is undefined for negative values, which a
// plain char above ASCII may have.
std::string upper(std::string_view text) {
    std::string result(text);
    std::ranges::transform(result, result.begin(),
                           [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return result;
}

// Empty parts are kept, so "1..2" gives "1", "" and "2", and an empty text gives one empty part.
// The parts are views into the text, which must outlive them.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find(separator, start);
        if (end == std::string_view::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
bool isLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// 16 random bytes become 22 characters, as 128 bits at 6 bits each round up to 22.
std::string nonce() {
    std::array<std::uint8_t, 16> bytes{};
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) {
        throw DeviceKeyError();
    }
    std::string text = base64UrlEncodeUnpadded(bytes);
    OPENSSL_cleanse(bytes.data(), bytes.size());
    return text;
}

} // namespace

void sign(HttpRequest& request, std::string_view credential, const DeviceKey& key,
          std::string_view app, std::chrono::system_clock::time_point now) {
    if (!request.url) {
        return;
    }
    const std::int64_t time =
        std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
    const std::string once = nonce();
    // A missing body is digested like an empty one, and a missing method counts as GET, just as
    // the transport sends it. The credential enters only as its digest.
    const std::string text =
        canonicalText(request.method.value_or("GET"), path(*request.url), time, once, app,
                      key.digest(request.body.value_or("")), key.digest(credential));
    // These replace headers from an earlier signing, so a request signed again carries one proof.
    request.headers.set(appHeader, std::string(app));
    request.headers.set(timeHeader, std::to_string(time));
    request.headers.set(nonceHeader, once);
    const std::vector<std::uint8_t> signature = key.signature(text);
    request.headers.set(signatureHeader, base64UrlEncodeUnpadded(signature));
}

std::string canonicalText(std::string_view method, std::string_view path, std::int64_t time,
                          std::string_view nonce, std::string_view app, std::string_view bodyDigest,
                          std::string_view credentialDigest) {
    const std::string upperMethod = upper(method);
    const std::string timeText = std::to_string(time);
    std::string text(kCanonicalTag);
    for (const std::string_view line :
         {std::string_view(upperMethod), path, std::string_view(timeText), nonce, app, bodyDigest,
          credentialDigest}) {
        // The line feed goes before each line after the tag, so the text ends without one.
        text += '\n';
        text += line;
    }
    return text;
}

std::string path(std::string_view url) {
    std::string_view rest = url;
    if (const std::size_t fragment = rest.find('#'); fragment != std::string_view::npos) {
        rest = rest.substr(0, fragment);
    }
    const std::size_t scheme = rest.find("://");
    if (scheme != std::string_view::npos) {
        rest.remove_prefix(scheme + 3);
        const std::size_t pathStart = rest.find_first_of("/?");
        rest = pathStart == std::string_view::npos ? std::string_view() : rest.substr(pathStart);
    }
    const std::size_t query = rest.find('?');
    std::string line(rest.substr(0, query));
    if (line.empty()) {
        line = "/";
    }
    if (query != std::string_view::npos) {
        line += rest.substr(query);
    }
    return line;
}

// "1.2.beta3" gives the core "1.2" and the suffix "beta3". In "1.2.3b" the last component is not
// numeric, so it is tried as a suffix and refused for beginning with a digit.
std::optional<Version> parseVersion(std::string_view text) {
    if (text.empty() || text.size() > 32) {
        return std::nullopt;
    }
    const std::vector<std::string_view> components = split(text, '.');
    std::size_t numeric = 0;
    while (numeric < components.size()) {
        const std::string_view c = components[numeric];
        if (c.empty() || c.size() > 9 || !std::ranges::all_of(c, isDigit)) {
            break;
        }
        ++numeric;
    }
    // At least one number must lead and at most one component may follow the numbers: "beta" and
    // "1.beta.2" both fail here.
    if (numeric == 0 || components.size() - numeric > 1) {
        return std::nullopt;
    }
    Version version;
    for (std::size_t i = 0; i < numeric; ++i) {
        version.core += (i > 0 ? "." : "") + std::string(components[i]);
    }
    if (numeric < components.size()) {
        const std::string_view suffix = components[numeric];
        if (suffix.empty() || suffix.size() > 16 || !isLetter(suffix[0]) ||
            !std::ranges::all_of(suffix, [](char c) { return isLetter(c) || isDigit(c); })) {
            return std::nullopt;
        }
        version.suffix = std::string(suffix);
    }
    return version;
}

bool isValidVersion(std::string_view text) {
    return parseVersion(text).has_value();
}

// "Mac/1.2" gives the platform "mac" and the version "1.2"; a second slash makes three parts and
// is refused.
std::optional<App> parseApp(std::string_view text) {
    const std::vector<std::string_view> parts = split(text, '/');
    if (parts.size() != 2 || parts[0].empty() || !isValidVersion(parts[1])) {
        return std::nullopt;
    }
    std::string platform(parts[0]);
    std::ranges::transform(platform, platform.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return App{.platform = platform, .version = std::string(parts[1])};
}

} // namespace tarvik::DeviceProof
