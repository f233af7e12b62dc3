#pragma once

#include "extensions/StoreManifest.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tarvik {

/// One macro block an extension adds to the block library.
struct ExtensionBlock {
    /// The macro name: the library project's page "*" + name defines the block.
    std::string name;
    /// "{8-4-4-4-12}", compared without regard to letter case.
    std::string guid;
    std::string title;
    std::string description;
    std::string category;
    /// Pin name -> help text.
    std::optional<std::map<std::string, std::string>> help;
    /// Pin name -> default value text.
    std::optional<std::map<std::string, std::string>> defaults;

    bool operator==(const ExtensionBlock&) const = default;

    static ExtensionBlock fromJson(const nlohmann::json& json);
    nlohmann::ordered_json toJson() const;
};

/// An example project that comes with an extension.
struct StoreExample {
    std::string name;
    /// Base64 of the project file.
    std::string content;

    bool operator==(const StoreExample&) const = default;

    static StoreExample fromJson(const nlohmann::json& json);
    nlohmann::ordered_json toJson() const;
};

/// One installable extension, as the store delivers it.
struct ExtensionPackage {
    StoreManifest manifest;
    std::vector<StoreExample> examples;
    std::optional<std::vector<ExtensionBlock>> macros;
    /// Base64 of a whole project document whose macro pages define the blocks.
    std::optional<std::string> library;

    bool operator==(const ExtensionPackage&) const = default;

    /// Throws JsonFieldError for a document that does not fit.
    static ExtensionPackage fromJson(const nlohmann::json& json);
    nlohmann::ordered_json toJson() const;

    /// The strictly decoded library bytes; none when absent or not valid Base64.
    std::optional<std::vector<std::uint8_t>> libraryData() const;
};

} // namespace tarvik
