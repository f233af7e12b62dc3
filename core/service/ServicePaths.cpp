/*
 * Prepares the pieces of the service's URLs: encoded query strings and checked path segments. uuid
 * and sessionName let through only characters that cannot end a segment or begin a query, and
 * throw for anything else before a request is built. withQuery encodes the items but copies the
 * path as it is, so the path must be ready for use when it is passed in.
 */
#include "service/ServicePaths.h"

#include "service/ServiceJson.h"
#include "service/TarvikIDError.h"

#include <algorithm>

namespace tarvik::ServicePaths {

std::string queryComponent(std::string_view text) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string encoded;
    for (const char c : text) {
        // A plain char may be signed; without the cast, a byte above 0x7F could give a negative
        // index into the hex table. "é" is the bytes C3 A9 and becomes "%C3%A9".
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
            (byte >= '0' && byte <= '9') || c == '-' || c == '.' || c == '_' || c == '~') {
            encoded += c;
        } else {
            encoded += '%';
            encoded += hex[byte >> 4];
            encoded += hex[byte & 0x0F];
        }
    }
    return encoded;
}

std::string withQuery(std::string_view path,
                      const std::vector<std::pair<std::string, std::string>>& items) {
    std::string result(path);
    for (std::size_t i = 0; i < items.size(); ++i) {
        // The items a=1 and b="x y" give "?a=1&b=x%20y".
        result += i == 0 ? '?' : '&';
        result += queryComponent(items[i].first) + "=" + queryComponent(items[i].second);
    }
    return result;
}

std::string uuid(std::string_view id) {
    if (const auto upper = ServiceJson::parseUuid(id)) {
        return *upper;
    }
    throw TarvikIDError(0, "invalid_id", "Neplatný identifikátor.");
}

std::string sessionName(std::string_view name) {
    // The size counts bytes, which equals characters for every accepted name because only ASCII
    // passes.
    const bool valid = name.size() >= 3 && name.size() <= 32 &&
                       std::ranges::all_of(name, [](char c) {
                           return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                                  c == '_';
                       });
    if (!valid) {
        throw TarvikIDError(0, "invalid_name",
                            "Název relace smí mít 3–32 znaků: malá písmena bez diakritiky, "
                            "číslice, - a _.");
    }
    return std::string(name);
}

} // namespace tarvik::ServicePaths
