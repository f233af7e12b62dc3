/*
 * Gathers the device values that a document's JSON names and gives each one a text key. all()
 * walks the "tags" array and hands each source object, with the type text that applies to it, to
 * fromJson(), which drops incomplete sources and builds the rest through make(). The key decides
 * what counts as a duplicate, so the address has to be in normal form before key() is called; two
 * spellings of one address would otherwise be listed as two tags.
 */
#include "visualisation/OrvaneDeviceTag.h"

#include "visualisation/OrvaneDeviceAddress.h"
#include "visualisation/OrvaneJson.h"

#include <functional>
#include <map>
#include <unordered_set>

namespace tarvik {

namespace {

std::optional<std::string> textOf(const nlohmann::json& object, const char* key) {
    const nlohmann::json* value = OrvaneJson::member(object, key);
    return value != nullptr ? OrvaneJson::text(*value) : std::nullopt;
}

// The shared empty array lets callers loop over a missing or non-array member without a check, and
// being static it stays valid behind the returned reference.
const nlohmann::json& arrayOf(const nlohmann::json& object, const char* key) {
    static const nlohmann::json empty = nlohmann::json::array();
    const nlohmann::json* value = OrvaneJson::member(object, key);
    return value != nullptr && value->is_array() ? *value : empty;
}

} // namespace

OrvaneDeviceTag OrvaneDeviceTag::make(std::string device, std::string_view address,
                                      OrvaneDeviceType type, bool swap) {
    return {std::move(device), OrvaneDeviceAddress::normalize(address), type, swap};
}

std::optional<OrvaneDeviceTag>
OrvaneDeviceTag::fromJson(const nlohmann::json& source,
                          const std::optional<std::string>& defaultType) {
    if (textOf(source, "kind") != "device") {
        return std::nullopt;
    }
    const auto device = textOf(source, "device");
    const auto address = textOf(source, "address");
    if (!device || !address) {
        return std::nullopt;
    }
    const std::optional<std::string> typeText = textOf(source, "type");
    // A type text in the source wins even when it is not one of the known four: "word" with a
    // default of "int" gives no tag rather than an integer one.
    const std::optional<std::string>& chosen = typeText ? typeText : defaultType;
    const auto type = chosen ? orvaneDeviceTypeFrom(*chosen) : std::nullopt;
    if (!type) {
        return std::nullopt;
    }
    const nlohmann::json* swap = OrvaneJson::member(source, "swap");
    return make(*device, *address, *type, swap != nullptr && swap->is_boolean() && swap->get<bool>());
}

std::vector<OrvaneDeviceTag> OrvaneDeviceTag::all(const nlohmann::json& document) {
    // Structured types by name, the first of each name.
    std::map<std::string, const nlohmann::json*> types;
    for (const nlohmann::json& type : arrayOf(document, "types")) {
        if (const auto name = textOf(type, "name")) {
            types.emplace(*name, &type);
        }
    }
    std::vector<OrvaneDeviceTag> found;
    std::unordered_set<std::string> keys;
    const auto collect = [&](const nlohmann::json& source, const std::optional<std::string>& type) {
        if (!source.is_object()) {
            return;
        }
        if (auto tag = fromJson(source, type); tag && keys.insert(tag->key()).second) {
            found.push_back(std::move(*tag));
        }
    };
    for (const nlohmann::json& tag : arrayOf(document, "tags")) {
        if (!tag.is_object()) {
            continue;
        }
        const std::optional<std::string> typeName = textOf(tag, "type");
        // The tag's own type name serves as the default here. A source on the tag does not rule
        // out the structured lookup below, so one tag can contribute through both.
        if (const nlohmann::json* source = OrvaneJson::member(tag, "source")) {
            collect(*source, typeName);
        }
        const auto structured = typeName ? types.find(*typeName) : types.end();
        if (structured == types.end()) {
            continue;
        }
        const nlohmann::json* members = OrvaneJson::member(tag, "members");
        // The type definition drives the loop, so entries in the tag that the type does not name
        // are ignored.
        for (const nlohmann::json& member : arrayOf(*structured->second, "members")) {
            const auto name = textOf(member, "name");
            const nlohmann::json* source =
                name && members != nullptr ? OrvaneJson::member(*members, *name) : nullptr;
            if (source != nullptr) {
                collect(*source, textOf(member, "type"));
            }
        }
    }
    return found;
}

std::string OrvaneDeviceTag::key() const {
    std::string key = "dev:" + device + ":" + address + ":";
    key += orvaneDeviceTypeText(type);
    if (swap) {
        key += ":swap";
    }
    return key;
}

// Equal tags build equal keys, so the hash agrees with operator==.
std::size_t OrvaneDeviceTagHash::operator()(const OrvaneDeviceTag& tag) const noexcept {
    return std::hash<std::string>()(tag.key());
}

} // namespace tarvik
