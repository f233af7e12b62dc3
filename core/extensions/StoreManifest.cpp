/*
 * Maps an extension manifest to and from JSON and orders dotted version texts. Conversion goes
 * field by field through the JsonFields helpers, and a failing helper throws before any manifest
 * is returned. Versions are never compared as text: each is cut into at most three integers, and
 * the two ordering functions work on those. No state is kept between calls.
 */
#include "extensions/StoreManifest.h"

#include "JsonFields.h"
#include "project/XmlNode.h"

#include <algorithm>

namespace tarvik {

using namespace JsonFields;

StoreManifest StoreManifest::fromJson(const nlohmann::json& json) {
    StoreManifest manifest{.id = requiredString(json, "id"),
                           .version = requiredString(json, "version"),
                           .title = requiredString(json, "title"),
                           .summary = requiredString(json, "summary"),
                           .description = requiredString(json, "description"),
                           .publisher = requiredString(json, "publisher"),
                           .profiles = stringList(requiredMember(json, "profiles")),
                           .minApp = requiredString(json, "minApp"),
                           .blocks = stringList(requiredMember(json, "blocks")),
                           .icon = optionalString(json, "icon"),
                           .changes = std::nullopt};
    // An absent member leaves changes as nullopt, which operator== tells apart from an empty list.
    if (const nlohmann::json* changes = optionalMember(json, "changes")) {
        manifest.changes = stringList(*changes);
    }
    return manifest;
}

nlohmann::ordered_json StoreManifest::toJson() const {
    // ordered_json keeps insertion order, so the members are written in this order with the
    // optional ones last.
    nlohmann::ordered_json json = {{"id", id},
                                   {"version", version},
                                   {"title", title},
                                   {"summary", summary},
                                   {"description", description},
                                   {"publisher", publisher},
                                   {"profiles", profiles},
                                   {"minApp", minApp},
                                   {"blocks", blocks}};
    putOptional(json, "icon", icon);
    putOptional(json, "changes", changes);
    return json;
}

std::vector<std::int64_t> StoreManifest::versionParts(std::string_view version) {
    std::vector<std::int64_t> parts;
    std::size_t start = 0;
    while (start <= version.size() && parts.size() < 3) {
        // Clamping npos to the size makes start end up past the text after the last piece, which
        // stops the loop; an unclamped npos + 1 would wrap to 0 and read the text again. "1..2"
        // gives {1, 2}.
        const std::size_t dot = std::min(version.find('.', start), version.size());
        const std::string_view piece = version.substr(start, dot - start);
        start = dot + 1;
        if (piece.empty()) {
            continue;
        }
        // The comparison adds 0 or 1 to the iterator, so a leading sign is left out of the digit
        // test.
        const bool digits = std::all_of(piece.begin() + (piece[0] == '+' || piece[0] == '-'),
                                        piece.end(), [](char c) { return c >= '0' && c <= '9'; });
        const std::optional<std::int64_t> value =
            digits ? parseDecimal(piece[0] == '+' ? piece.substr(1) : piece) : std::nullopt;
        parts.push_back(value.value_or(0));
    }
    return parts;
}

bool StoreManifest::versionAtLeast(std::string_view a, std::string_view b) {
    std::vector<std::int64_t> left = versionParts(a);
    std::vector<std::int64_t> right = versionParts(b);
    // Without padding, {1, 2} would sort below {1, 2, 0}. The vectors compare element by element,
    // so "1.10" ({1, 10, 0}) is above "1.9" ({1, 9, 0}).
    left.resize(3, 0);
    right.resize(3, 0);
    return left >= right;
}

bool StoreManifest::isNewer(std::string_view a, std::string_view than) {
    return versionAtLeast(a, than) && !versionAtLeast(than, a);
}

bool StoreManifest::isValidID(std::string_view id) {
    return !id.empty() && id.size() <= 32 && std::all_of(id.begin(), id.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
    });
}

} // namespace tarvik
