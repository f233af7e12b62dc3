#pragma once

#include "extensions/StoreManifest.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik {

class BlockCatalog;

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
    /// A reason why the package's blocks may not enter the block library.
    struct Problem {
        enum class Kind {
            missingPage,
            badGuid,
            duplicate,
            takenByTarvik,
            unknownBlock,
            cycle,
            noInterface,
            badCategory,
            noLibrary,
            badLibrary,
        };
        Kind kind;
        /// The block's name; for unknownBlock the macro whose page uses the block; empty for
        /// noLibrary and badLibrary.
        std::string name;
        /// unknownBlock: the placed block's GUID as written, empty when it has none.
        std::string guid;

        bool operator==(const Problem&) const = default;
        std::string description() const;
    };

    StoreManifest manifest;
    std::vector<StoreExample> examples;
    std::optional<std::vector<ExtensionBlock>> macros;
    /// Base64 of a whole project document whose macro pages define the blocks.
    std::optional<std::string> library;

    bool operator==(const ExtensionPackage&) const = default;

    /// A package document or store listing above this size is refused before it is parsed.
    static constexpr std::size_t maxDocumentBytes = 16 * 1024 * 1024;

    /// Throws JsonFieldError for a document that does not fit.
    static ExtensionPackage fromJson(const nlohmann::json& json);
    /// Reads a package document; throws JsonFieldError for one that is too large, not JSON or
    /// does not fit.
    static ExtensionPackage read(std::string_view bytes);
    nlohmann::ordered_json toJson() const;

    /// The strictly decoded library bytes; none when absent or not valid Base64.
    std::optional<std::vector<std::uint8_t>> libraryData() const;

    /// Everything that keeps the blocks out of the catalog, in the order the checks find it;
    /// empty when the package may be registered. Reads the library as a project, so the
    /// extension library's lock must not be held.
    std::vector<Problem> problems(const BlockCatalog& catalog) const;
};

} // namespace tarvik
