#pragma once

// Small extension packages made in a test: a library project built page by page and the
// package around it.

#include "Base64.h"
#include "core/macros/MacroFixture.h"
#include "extensions/ExtensionPackage.h"

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

namespace tarvik {

inline void PrintTo(const ExtensionPackage::Problem& problem, std::ostream* out) {
    *out << "\"" << problem.description() << "\"";
}

} // namespace tarvik

namespace tarvik::testing {

/// "{00000000-0000-0000-0000-" + n as twelve digits + "}".
inline std::string testGuid(int n) {
    char text[40];
    std::snprintf(text, sizeof text, "{00000000-0000-0000-0000-%012d}", n);
    return text;
}

inline ExtensionBlock extensionBlock(std::string name, std::string guid,
                                     std::string category = "Roboti") {
    return {.name = name,
            .guid = std::move(guid),
            .title = name,
            .description = "",
            .category = std::move(category),
            .help = std::nullopt,
            .defaults = std::nullopt};
}

inline StoreManifest testManifest(std::string id, std::string version = "1.0.0") {
    return {.id = std::move(id),
            .version = std::move(version),
            .title = "Rozšíření",
            .summary = "",
            .description = "",
            .publisher = "",
            .profiles = {},
            .minApp = "0",
            .blocks = {},
            .icon = std::nullopt,
            .changes = std::nullopt};
}

/// A library project whose macro pages define extension blocks.
class LibraryBuilder {
public:
    const BlockCatalog& catalog = shippedCatalog();
    QvnProject project = emptyProject();

    /// The page "*" + name with a "Macro IO" block for each non-empty pin list.
    LibraryBuilder& macro(const std::string& name, std::vector<std::string> inputs = {"A"},
                          std::vector<std::string> outputs = {"Y"},
                          std::vector<std::string> params = {}) {
        project.addPage("*" + name);
        const auto io = [&](const char* kind, const std::vector<std::string>& pins) {
            if (pins.empty()) {
                return;
            }
            XmlNodePtr block = place(name, catalog.blockOfType("Macro IO")->guid);
            block->setAttribute(std::string(kind), "KIND");
            // The outputs kind takes the macro's outputs through its inputs.
            const bool outputs = std::string_view(kind) == "1";
            XmlNodePtr group = block->append(XmlNode::make(outputs ? "IN_PINS" : "OUT_PINS"));
            for (const std::string& pin : pins) {
                group->append(XmlNode::make(outputs ? "IN_PIN" : "OUT_PIN",
                                            {{"PIN_NAME", pin}, {"TYPE", "I"}}));
            }
        };
        io("0", inputs);
        io("1", outputs);
        io("2", params);
        return *this;
    }

    /// A page "*" + name whose "Macro IO" blocks have no pins.
    LibraryBuilder& emptyInterface(const std::string& name) {
        project.addPage("*" + name);
        place(name, catalog.blockOfType("Macro IO")->guid)->setAttribute(std::string("0"), "KIND");
        return *this;
    }

    /// A block with that GUID (none: without the attribute) on the macro page.
    XmlNodePtr place(const std::string& macro, const std::optional<std::string>& guid) {
        XmlNodePtr node =
            XmlNode::make("MODULE", {{"ID", std::to_string(m_nextID++)}, {"PAGE", "*" + macro}});
        node->setAttribute(guid, "GUID");
        project.section("MODULES")->append(node);
        return node;
    }

    /// A "Macro" block on the page of `macro` calling the macro `called`.
    LibraryBuilder& call(const std::string& macro, const std::string& called) {
        place(macro, catalog.blockOfType("Macro")->guid)->setAttribute(called, "MACRO_NAME");
        return *this;
    }

    std::string base64() const {
        return base64Encode(std::string_view(project.data(QvnProject::FileFormat::tarvikXML)));
    }

    ExtensionPackage package(std::string id, std::vector<ExtensionBlock> blocks) const {
        return {.manifest = testManifest(std::move(id)),
                .examples = {},
                .macros = std::move(blocks),
                .library = base64()};
    }

private:
    int m_nextID = 1;
};

} // namespace tarvik::testing
