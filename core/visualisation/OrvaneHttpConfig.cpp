/*
 * Reads the document's "http" section into a checked configuration, builds the request body and
 * picks the values to set out of the reply. fromDocument passes the address through parseUrl and
 * allowed before it reads a single item, and gives nothing as soon as a required part is missing.
 * The sending side then uses body to gather values by binding, and replyWrites to map names in the
 * answer back to bindings. Both walk the same items, so the item name is the only link between
 * request and reply.
 */
#include "visualisation/OrvaneHttpConfig.h"

#include "project/XmlNode.h"
#include "simulator/SimValue.h"
#include "visualisation/OrvaneJson.h"
#include "visualisation/OrvaneSource.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <memory>

namespace tarvik {

namespace {

struct ParsedUrl {
    std::string url;
    std::string scheme;
    std::string host;
};

std::string lowerCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// libcurl allocates the string it returns, so it is copied and then released with curl_free. A
// part the URL lacks gives none.
std::optional<std::string> part(CURLU* handle, CURLUPart which) {
    char* value = nullptr;
    if (curl_url_get(handle, which, &value, 0) != CURLUE_OK || value == nullptr) {
        return std::nullopt;
    }
    std::string text(value);
    curl_free(value);
    return text;
}

// The URL as libcurl reads it, so that the host checked is the host the transfer contacts.
std::optional<ParsedUrl> parseUrl(std::string_view text) {
    const std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> handle(curl_url(), &curl_url_cleanup);
    const std::string url(text);
    // c_str() ends at the first NUL, so a text with one inside would be parsed only up to there;
    // it is refused instead.
    if (!handle || url.find('\0') != std::string::npos ||
        curl_url_set(handle.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) {
        return std::nullopt;
    }
    auto whole = part(handle.get(), CURLUPART_URL);
    auto scheme = part(handle.get(), CURLUPART_SCHEME);
    auto host = part(handle.get(), CURLUPART_HOST);
    if (!whole || !scheme || !host || host->empty()) {
        return std::nullopt;
    }
    // Scheme and host are lower-cased because allowed and isLocalHost compare them with lower-case
    // text.
    return ParsedUrl{std::move(*whole), lowerCase(std::move(*scheme)), lowerCase(std::move(*host))};
}

// Four numbers 0-255 without leading zeros: other spellings ("010.0.0.1", "10.0.0.256") are read
// by resolvers as another address or as a name, so they cannot be trusted as the local network.
std::optional<std::vector<int>> plainIPv4(std::string_view host) {
    std::vector<int> parts;
    while (true) {
        const std::size_t dot = host.find('.');
        const std::string_view piece = host.substr(0, dot);
        // The empty test must come first, as piece[0] needs a character; it also refuses "10..1"
        // and a trailing dot. At most three digits reach stoi, so it cannot overflow.
        if (piece.empty() || piece.size() > 3 || (piece.size() > 1 && piece[0] == '0') ||
            !std::all_of(piece.begin(), piece.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            return std::nullopt;
        }
        const int value = std::stoi(std::string(piece));
        if (value > 255) {
            return std::nullopt;
        }
        parts.push_back(value);
        if (dot == std::string_view::npos) {
            break;
        }
        host.remove_prefix(dot + 1);
    }
    if (parts.size() != 4) {
        return std::nullopt;
    }
    return parts;
}

// Expects a lower-cased host. Names are compared as text and not resolved; anything else has to be
// a plain IPv4 address.
bool isLocalHost(const std::string& host) {
    if (host == "localhost" || host.ends_with(".local")) {
        return true;
    }
    const auto address = plainIPv4(host);
    if (!address) {
        return false;
    }
    const int a = (*address)[0];
    const int b = (*address)[1];
    return a == 10 || a == 127 || (a == 192 && b == 168) || (a == 172 && b >= 16 && b <= 31);
}

bool allowed(const ParsedUrl& url) {
    return url.scheme == "https" || (url.scheme == "http" && isLocalHost(url.host));
}

// Returns a view into the caller's text, which must outlive it. For "  a b " the first and last
// characters kept are at 2 and 4, so the length is 4 - 2 + 1 = 3.
std::string_view trimmedBlanks(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// An entry needs a numeric module and pin and a name that is not blank; otherwise it gives none
// and the caller skips it. Lookups run through null checks, so a missing "binding" simply leaves
// both numbers empty.
std::optional<OrvaneHttpConfig::Item> readItem(const nlohmann::json& object) {
    const nlohmann::json* binding = OrvaneJson::member(object, "binding");
    const nlohmann::json* module = binding ? OrvaneJson::member(*binding, "module") : nullptr;
    const nlohmann::json* pin = binding ? OrvaneJson::member(*binding, "pin") : nullptr;
    const auto moduleNumber = module ? OrvaneJson::strictNumber(*module) : std::nullopt;
    const auto pinNumber = pin ? OrvaneJson::strictNumber(*pin) : std::nullopt;
    const nlohmann::json* name = OrvaneJson::member(object, "name");
    const auto nameText = name ? OrvaneJson::text(*name) : std::nullopt;
    if (!moduleNumber || !pinNumber || !nameText) {
        return std::nullopt;
    }
    const std::string_view trimmed = trimmedBlanks(*nameText);
    if (trimmed.empty()) {
        return std::nullopt;
    }
    OrvaneHttpConfig::Item item;
    // Cut toward zero, saturated: no number reaches an integer out of its range.
    item.binding = OrvaneBinding(saturatingInt(*moduleNumber),
                                 OrvaneBinding::clampedPin(saturatingInt(*pinNumber)));
    item.name = std::string(trimmed);
    const nlohmann::json* mode = OrvaneJson::member(object, "mode");
    // Only the exact text "inout" opens an item to replies; a missing or different mode leaves it
    // send-only.
    item.twoWay = mode != nullptr && OrvaneJson::text(*mode) == "inout";
    return item;
}

} // namespace

std::optional<OrvaneHttpConfig>
OrvaneHttpConfig::fromDocument(std::span<const std::uint8_t> document) {
    // Bytes that are no JSON object come back as an empty object, so they fail at the "http"
    // lookup like a document without that section.
    const nlohmann::json object = OrvaneJson::object(document);
    const nlohmann::json* http = OrvaneJson::member(object, "http");
    if (http == nullptr || !http->is_object()) {
        return std::nullopt;
    }
    const nlohmann::json* enabled = OrvaneJson::member(*http, "enabled");
    // The type is tested before get<bool>, which would throw on a number or text. Only a real true
    // enables the push.
    if (enabled == nullptr || !enabled->is_boolean() || !enabled->get<bool>()) {
        return std::nullopt;
    }
    const nlohmann::json* urlValue = OrvaneJson::member(*http, "url");
    const auto urlText = urlValue ? OrvaneJson::text(*urlValue) : std::nullopt;
    if (!urlText) {
        return std::nullopt;
    }
    const auto url = parseUrl(trimmedBlanks(*urlText));
    if (!url || !allowed(*url)) {
        return std::nullopt;
    }
    OrvaneHttpConfig config;
    config.url = url->url;
    config.host = url->host;
    const nlohmann::json* period = OrvaneJson::member(*http, "period");
    // A missing or non-numeric period becomes 10, and 2 is raised to 5, while 60 stays.
    config.period = std::max(period ? OrvaneJson::strictNumber(*period).value_or(10) : 10.0, 5.0);
    const nlohmann::json* items = OrvaneJson::member(*http, "items");
    // One element that is no object discards the whole list, whereas an object that readItem
    // refuses is dropped alone.
    if (items != nullptr && items->is_array() &&
        std::all_of(items->begin(), items->end(), [](const auto& i) { return i.is_object(); })) {
        for (const nlohmann::json& entry : *items) {
            if (auto item = readItem(entry)) {
                config.items.push_back(std::move(*item));
            }
        }
    }
    if (config.items.empty()) {
        return std::nullopt;
    }
    return config;
}

bool OrvaneHttpConfig::isAllowed(std::string_view url) {
    const auto parsed = parseUrl(url);
    return parsed && allowed(*parsed);
}

std::string OrvaneHttpConfig::body(const OrvaneSource& source) const {
    return body([&](const OrvaneBinding& binding) { return source.value(binding); });
}

// Items sharing a name share one member, and the last one's value is sent. NaN and infinity are
// written as null, as nlohmann::json does for every non-finite number.
std::string OrvaneHttpConfig::body(
    const std::function<std::optional<double>(const OrvaneBinding&)>& valueOf) const {
    nlohmann::json object = nlohmann::json::object();
    for (const Item& item : items) {
        const std::optional<double> value = valueOf(item.binding);
        object[item.name] = value ? OrvaneJson::numberValue(*value) : nlohmann::json(nullptr);
    }
    return OrvaneJson::write(object).value_or("{}");
}

std::vector<std::pair<OrvaneBinding, double>>
OrvaneHttpConfig::replyWrites(std::string_view answer) const {
    // A longer answer is cut before parsing. If the cut leaves incomplete JSON, the object is
    // empty and nothing is written.
    const nlohmann::json object = OrvaneJson::object(answer.substr(0, maxReplyBytes));
    std::vector<std::pair<OrvaneBinding, double>> writes;
    for (const Item& item : items) {
        if (!item.twoWay) {
            continue;
        }
        const nlohmann::json* value = OrvaneJson::member(object, item.name);
        // A text such as "5" or a true gives no number, so the item is left out and its value
        // stays as it is.
        const auto number = value ? OrvaneJson::strictNumber(*value) : std::nullopt;
        if (number && std::isfinite(*number)) {
            writes.emplace_back(item.binding, *number);
        }
    }
    return writes;
}

} // namespace tarvik
