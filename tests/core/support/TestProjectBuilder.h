#pragma once

// What the compiler and simulator tests share to set up a case: test block definitions from a
// short pin text, a board profile table, and a project built element by element so that every
// attribute is what the test says.

#include "catalog/BlockDef.h"
#include "catalog/PlcProfiles.h"
#include "project/CatalogView.h"
#include "project/QvnProject.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik::testing {

/// One pin of a test definition: "I:name" input, "P:name" parameter, "O:name" output, with a
/// type letter after a second colon (B, I, L, F, A; I when missing).
inline PinDef testPin(std::string_view text) {
    PinDef pin;
    pin.kind = text[0] == 'I'   ? PinKind::input
               : text[0] == 'P' ? PinKind::parameter
                                : PinKind::output;
    const std::size_t colon = text.find(':', 2);
    pin.abbr = std::string(text.substr(2, colon - 2));
    pin.name = pin.abbr;
    const char t = colon == std::string_view::npos ? 'I' : text[colon + 1];
    pin.type = t == 'B'   ? PinDataType::boolean
               : t == 'L' ? PinDataType::longInt
               : t == 'F' ? PinDataType::floating
               : t == 'A' ? PinDataType::any
                          : PinDataType::integer;
    pin.defaultValue = "0";
    return pin;
}

/// A definition of a type with those pins; its GUID is `guidPrefix` + type in braces.
inline BlockDef makeTestDef(std::string type, const std::vector<std::string_view>& pins,
                            std::string_view guidPrefix, std::string category = "Test") {
    BlockDef def;
    def.guid = "{" + std::string(guidPrefix) + type + "}";
    def.type = std::move(type);
    def.title = def.type;
    def.category = std::move(category);
    for (std::string_view text : pins) {
        def.pins.push_back(testPin(text));
    }
    return def;
}

/// A profile table: the school board without keys, then the given sections.
inline PlcProfiles profilesWith(const std::string& sections) {
    return PlcProfiles::fromBytes("[Braxo-P]\n" + sections, "test.ini");
}

/// Builds a project element by element over a catalog of test definitions.
class TestProjectBuilder {
public:
    TestProjectBuilder(const CatalogView& catalog, std::string_view profile)
        : project(QvnProject::newProjectRoot(std::nullopt)), m_catalog(catalog) {
        project.root()->setAttribute(std::string(profile), "PROFILE");
    }

    /// A block of a catalog type (an unknown type gets an unknown GUID) with `ins`, `params`
    /// and `outs` pins; ORDER is the id times ten and THREAD_ID 1 unless set afterwards.
    QvnModule add(std::string_view type, std::int64_t id, int ins = 0, int params = 0, int outs = 0,
                  std::string_view page = "List 1") {
        const BlockDef* def = m_catalog.blockOfType(type);
        auto node = XmlNode::make("MODULE", {{"ID", std::to_string(id)},
                                             {"GUID", def ? def->guid : "{UNKNOWN}"},
                                             {"NAME", std::string(type) + std::to_string(id)},
                                             {"PAGE", std::string(page)},
                                             {"ORDER", std::to_string(id * 10)},
                                             {"THREAD_ID", "1"}});
        const auto group = [&](const char* name, const char* pin, int count) {
            auto g = node->append(XmlNode::make(name));
            for (int i = 0; i < count; ++i) {
                g->append(XmlNode::make(pin));
            }
        };
        group("IN_PINS", "IN_PIN", ins);
        group("PARAM_PINS", "PARAM_PIN", params);
        group("OUT_PINS", "OUT_PIN", outs);
        project.section("MODULES")->append(node);
        return QvnModule{node};
    }

    /// A "Macro" block calling the macro page "*" + macro.
    QvnModule macro(std::int64_t id, std::string_view macro, int ins, int outs,
                    std::string_view page = "List 1") {
        QvnModule block = add("Macro", id, ins, 0, outs, page);
        block.node->setAttribute(std::string(macro), "MACRO_NAME");
        return block;
    }

    /// A "Macro IO" block of a kind ("0" inputs, "1" outputs, "2" parameters) on a macro page.
    QvnModule macroIO(std::int64_t id, std::string_view kind, int ins, int outs,
                      std::string_view page) {
        QvnModule block = add("Macro IO", id, ins, 0, outs, page);
        block.node->setAttribute(std::string(kind), "KIND");
        return block;
    }

    /// A wire from output `out` of block `from` into input (or parameter) `in` of block `to`.
    void wire(std::int64_t from, int out, std::int64_t to, int in, bool param = false) {
        auto connections = project.section("CONNECTIONS");
        const char* groupName = param ? "PARAM_CONNECTIONS" : "IN_CONNECTIONS";
        auto group = connections->child(groupName);
        if (!group) {
            group = connections->append(XmlNode::make(groupName));
        }
        group->append(XmlNode::make("CONNECTION", {{"IN_MODULE_ID", std::to_string(to)},
                                                   {"IN_PIN_ID", std::to_string(in)},
                                                   {"OUT_MODULE_ID", std::to_string(from)},
                                                   {"OUT_PIN_ID", std::to_string(out)}}));
    }

    QvnProject project;

private:
    const CatalogView& m_catalog;
};

} // namespace tarvik::testing
