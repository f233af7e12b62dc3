/*
 * Turns extension packages from JSON text into structs and back. Reading runs from the raw bytes
 * through a size check and a parse to fromJson, which hands each nested object to its own type's
 * fromJson; toJson mirrors that nesting. The library stays Base64 text in the struct and is
 * decoded on request by libraryData.
 */
#include "extensions/ExtensionPackage.h"

#include "Base64.h"
#include "JsonFields.h"

namespace tarvik {

using namespace JsonFields;

namespace {

// An absent member gives nullopt, which stays distinct from a map that is present but empty.
std::optional<std::map<std::string, std::string>> optionalStringMap(const nlohmann::json& json,
                                                                    std::string_view key) {
    const nlohmann::json* member = optionalMember(json, key);
    return member != nullptr ? std::optional(stringMap(*member)) : std::nullopt;
}

} // namespace

ExtensionBlock ExtensionBlock::fromJson(const nlohmann::json& json) {
    return {.name = requiredString(json, "name"),
            .guid = requiredString(json, "guid"),
            .title = requiredString(json, "title"),
            .description = requiredString(json, "description"),
            .category = requiredString(json, "category"),
            .help = optionalStringMap(json, "help"),
            .defaults = optionalStringMap(json, "defaults")};
}

nlohmann::ordered_json ExtensionBlock::toJson() const {
    nlohmann::ordered_json json = {{"name", name},
                                   {"guid", guid},
                                   {"title", title},
                                   {"description", description},
                                   {"category", category}};
    putOptional(json, "help", help);
    putOptional(json, "defaults", defaults);
    return json;
}

StoreExample StoreExample::fromJson(const nlohmann::json& json) {
    return {.name = requiredString(json, "name"), .content = requiredString(json, "content")};
}

nlohmann::ordered_json StoreExample::toJson() const {
    // nlohmann takes a list of two-element lists that each start with a string as an object, so
    // this gives two members, not nested arrays.
    return {{"name", name}, {"content", content}};
}

ExtensionPackage ExtensionPackage::fromJson(const nlohmann::json& json) {
    ExtensionPackage package{.manifest = StoreManifest::fromJson(requiredMember(json, "manifest")),
                             .examples = requiredList(json, "examples", StoreExample::fromJson),
                             .macros = std::nullopt,
                             .library = optionalString(json, "library")};
    // Without the member, macros stays nullopt; "macros": [] gives an engaged, empty list instead.
    if (optionalMember(json, "macros") != nullptr) {
        package.macros = requiredList(json, "macros", ExtensionBlock::fromJson);
    }
    return package;
}

ExtensionPackage ExtensionPackage::read(std::string_view bytes) {
    // Checked before parsing, so an oversized text costs no parse; exactly maxDocumentBytes still
    // passes.
    if (bytes.size() > maxDocumentBytes) {
        throw JsonFieldError("extension package too large");
    }
    // The false turns off the parser's exceptions: bad syntax yields a discarded value, reported
    // below as a JsonFieldError like the size failure.
    const nlohmann::json json = nlohmann::json::parse(bytes, nullptr, false);
    if (json.is_discarded()) {
        throw JsonFieldError("extension package is not JSON");
    }
    return fromJson(json);
}

nlohmann::ordered_json ExtensionPackage::toJson() const {
    nlohmann::ordered_json json;
    json["manifest"] = manifest.toJson();
    // Set up front so that a package without examples still writes [], as fromJson reads this
    // member as required.
    json["examples"] = nlohmann::ordered_json::array();
    for (const StoreExample& example : examples) {
        json["examples"].push_back(example.toJson());
    }
    if (macros) {
        json["macros"] = nlohmann::ordered_json::array();
        for (const ExtensionBlock& block : *macros) {
            json["macros"].push_back(block.toJson());
        }
    }
    putOptional(json, "library", library);
    return json;
}

// Decodes anew on each call; nullopt when the package has no library.
std::optional<std::vector<std::uint8_t>> ExtensionPackage::libraryData() const {
    return library ? base64DecodeStrict(*library) : std::nullopt;
}

} // namespace tarvik
