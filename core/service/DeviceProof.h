#pragma once

#include "service/DeviceKey.h"
#include "service/HttpRequest.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarvik {

/// The request proof: four headers naming the client, the signing time and a fresh nonce, and
/// a signature of the device key over a canonical text of the request and its credential.
namespace DeviceProof {

inline constexpr std::string_view appHeader = "X-Tarvik-App";
inline constexpr std::string_view timeHeader = "X-Tarvik-Time";
inline constexpr std::string_view nonceHeader = "X-Tarvik-Nonce";
inline constexpr std::string_view signatureHeader = "X-Tarvik-Signature";
/// Seconds either side of the service's clock within which it accepts a signing time.
inline constexpr std::int64_t window = 300;

/// Adds the four headers to the request, signed over the credential text (the access token,
/// the refresh token or empty for a sign-in); a request without URL is left as it is. Throws
/// DeviceKeyError when the key cannot sign or no nonce can be drawn; the first three headers
/// may then be on the request already.
void sign(HttpRequest& request, std::string_view credential, const DeviceKey& key,
          std::string_view app, std::chrono::system_clock::time_point now);

/// The eight lines joined by line feeds, the method upper-cased.
std::string canonicalText(std::string_view method, std::string_view path, std::int64_t time,
                          std::string_view nonce, std::string_view app, std::string_view bodyDigest,
                          std::string_view credentialDigest);

/// The path line of a URL: its path exactly as encoded ("/" when empty), then "?" and the
/// query when the URL has a query, also an empty one.
std::string path(std::string_view url);

struct Version {
    /// The numeric components joined by ".".
    std::string core;
    std::optional<std::string> suffix;

    bool operator==(const Version&) const = default;
};
/// 1 to 32 characters: numeric components of 1 to 9 digits, then at most one component of 1
/// to 16 letters and digits beginning with a letter.
std::optional<Version> parseVersion(std::string_view text);
bool isValidVersion(std::string_view text);

struct App {
    /// Lower-cased.
    std::string platform;
    std::string version;

    bool operator==(const App&) const = default;
};
/// "platform/version".
std::optional<App> parseApp(std::string_view text);

} // namespace DeviceProof

} // namespace tarvik
