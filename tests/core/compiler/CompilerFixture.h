#pragma once

// A small block catalog, a project builder and profile tables for the compiler tests.

#include "catalog/BlockCatalog.h"
#include "catalog/PlcProfiles.h"
#include "compiler/CompileContext.h"
#include "compiler/PlcCompiler.h"
#include "compiler/ProjectFlattener.h"
#include "compiler/VariableAllocator.h"
#include "project/QvnProject.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tarvik::testing {

/// One pin of a test definition: "I:name" input, "P:name" parameter, "O:name" output, with a
/// type letter after a second colon (B, I, L, F, A).
inline PinDef testPin(std::string_view pinText) {
    PinDef pin;
    pin.kind = pinText[0] == 'I'   ? PinKind::input
               : pinText[0] == 'P' ? PinKind::parameter
                                   : PinKind::output;
    const std::size_t colon = pinText.find(':', 2);
    pin.abbr = std::string(pinText.substr(2, colon - 2));
    pin.name = pin.abbr;
    const char t = colon == std::string_view::npos ? 'I' : pinText[colon + 1];
    pin.type = t == 'B'   ? PinDataType::boolean
               : t == 'L' ? PinDataType::longInt
               : t == 'F' ? PinDataType::floating
               : t == 'A' ? PinDataType::any
                          : PinDataType::integer;
    pin.defaultValue = "0";
    return pin;
}

inline BlockDef testDef(std::string type, std::vector<std::string_view> pins,
                        std::string category = "Test") {
    BlockDef def;
    def.guid = "{TEST-" + type + "}";
    def.type = std::move(type);
    def.title = def.type;
    def.category = std::move(category);
    for (std::string_view pinText : pins) {
        def.pins.push_back(testPin(pinText));
    }
    return def;
}

inline CodeLayout::Pin layoutPin(std::string io, std::string dt, std::string name = "",
                                 bool hidden = false) {
    CodeLayout::Pin pin;
    pin.io = std::move(io);
    pin.dt = std::move(dt);
    pin.name = std::move(name);
    if (hidden) {
        pin.hidden = true;
    }
    return pin;
}

/// The block types the compiler tests place.
inline const BlockCatalog& testCatalog() {
    static const BlockCatalog catalog = [] {
        std::vector<BlockDef> defs;
        defs.push_back(testDef("And", {"I:En:B", "I:I0:B", "I:I1:B", "O:Q:B"}));
        defs.push_back(testDef("IAdd", {"I:A", "I:B", "O:Q"}));
        defs.push_back(testDef("LAdd", {"I:A:L", "I:B:L", "O:Q:L"}));
        defs.push_back(testDef("FAdd", {"I:A:F", "I:B:F", "P:K:F", "O:Q:F"}));
        defs.push_back(testDef("Yes", {"I:I0:A", "I:I1:A", "O:Q0:A", "O:Q1:A"}));
        defs.push_back(testDef("Copy", {"I:En:B", "I:I0:A", "I:I1:A", "O:Q0:A", "O:Q1:A"}));
        defs.push_back(testDef("Mean", {"I:In", "P:N", "O:Q"}));
        defs.push_back(testDef("DateTime", {"I:En:B", "O:Time:L", "O:Day"}));
        defs.push_back(testDef("8xDI", {"I:En:B", "O:DI0:B", "O:DI1:B"}));
        defs.push_back(testDef("Int2Bits", {"I:In", "O:B0:B", "O:B1:B"}));
        defs.push_back(testDef("LDemux", {"I:En:B", "O:Q0:L"}));
        defs.push_back(testDef("Timer", {"I:In:B", "P:T", "O:Q:B"}));
        defs.push_back(testDef("LcdConfig", {"I:En:B"}));
        defs.push_back(testDef("OledPrint", {"I:En:B"}));
        defs.push_back(testDef("RgbLed", {"I:En:B"}));
        defs.push_back(testDef("WeekProgram", {"I:En:B", "O:Q:B"}));
        defs.push_back(testDef("Results", {"P:R0", "P:R1"}));
        defs.push_back(testDef("FSqrt", {"I:A:F", "O:Q:F"}));
        defs.push_back(testDef("Servo", {"I:En:B", "P:Pin", "P:Trig", "P:Echo"}, "Tarvik/Devices"));
        defs.push_back(testDef("MicrobitButtons", {"O:A:B"}, "Tarvik/micro:bit"));
        BlockDef cutebot = testDef("CutebotMotors", {"I:En:B"});
        cutebot.addon = "cutebot-pro";
        defs.push_back(cutebot);
        defs.push_back(testDef("8xAI", {"I:En:B", "O:AI0"}, "I/O"));
        defs.push_back(testDef("2xAO", {"I:En:B", "I:AO0"}, "I/O"));
        // Layout outputs: two visible (bool, float) and a hidden state word.
        BlockDef layout = testDef("Layout3", {"I:En:B", "O:A:B", "O:B:F", "O:C"});
        layout.code = CodeLayout{};
        layout.code->functionId = 40;
        layout.code->pins = {layoutPin("in", "Bool"), layoutPin("out", "Bool", "a"),
                             layoutPin("out", "Float", "b"), layoutPin("out", "Long", "s", true)};
        defs.push_back(layout);
        defs.push_back(testDef("Macro", {}));
        defs.push_back(testDef("Macro IO", {}));
        return BlockCatalog(std::move(defs));
    }();
    return catalog;
}

/// A profile table: the school board without keys, then the given sections.
inline PlcProfiles profilesWith(const std::string& sections) {
    return PlcProfiles::fromBytes("[Braxo-P]\n" + sections, "test.ini");
}

/// Builds a project element by element, so that every attribute is what the test says.
class ProjectBuilder {
public:
    explicit ProjectBuilder(std::string_view profile = "Plain")
        : project(QvnProject::newProjectRoot(std::nullopt)) {
        project.root()->setAttribute(std::string(profile), "PROFILE");
    }

    /// Places a block of a catalog type (unknown types get an unknown GUID) with `ins`, `params`
    /// and `outs` pins; ORDER is the id times ten and THREAD_ID 1 unless set afterwards.
    QvnModule add(std::string_view type, std::int64_t id, int ins = 0, int params = 0, int outs = 0,
                  std::string_view page = "List 1") {
        const BlockDef* def = testCatalog().blockOfType(type);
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
        block.node->setAttribute("M" + std::to_string(id), "NAME");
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

    void constant(std::int64_t id, std::optional<std::string> dataType, std::string value) {
        std::vector<XmlAttribute> attributes = {{"ID", std::to_string(id)},
                                                {"NAME", "C" + std::to_string(id)}};
        if (dataType) {
            attributes.emplace_back("DATA_TYPE", *dataType);
        }
        attributes.emplace_back("VALUE", std::move(value));
        project.section("CONSTANTS")->append(XmlNode::make("CONSTANT", attributes));
    }

    QvnProject project;
};

/// A pin element of a block: its input, parameter or output number.
inline QvnPin inputPin(const QvnModule& block, int i) {
    return block.inputPins()[static_cast<std::size_t>(i)];
}
inline QvnPin paramPin(const QvnModule& block, int i) {
    return block.paramPins()[static_cast<std::size_t>(i)];
}

/// A context flattened (and allocated, when asked) over the builder's project.
inline CompileContext flattened(ProjectBuilder& builder, const PlcProfiles& profiles,
                                bool allocate = true) {
    CompileContext context(builder.project, testCatalog(), profiles,
                           builder.project.root()->attribute("PROFILE").value_or(""));
    ProjectFlattener::flatten(context);
    if (allocate) {
        VariableAllocator::allocate(context);
    }
    return context;
}

/// Compiles with the given profile table and record encoder (none when null).
inline CompiledProgram compiled(ProjectBuilder& builder, const PlcProfiles& profiles,
                                const RecordEncoder* records = nullptr) {
    PlcCompiler::Services services;
    services.profiles = &profiles;
    services.records = records;
    return PlcCompiler(builder.project, testCatalog(), services).compile();
}

/// The little-endian word at a byte offset.
inline unsigned wordAt(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    return bytes[at] | (bytes[at + 1] << 8);
}

} // namespace tarvik::testing
