/*
 * Supplies what the compiler tests have in common. A test fills a ProjectBuilder with blocks,
 * wires and constants, then passes it with a profile table to flattened, to examine the context
 * after the first passes, or to compiled, to run the whole compiler. Builder, context and compiler
 * all use the one catalog from testCatalog, so a block placed by type name is found again when the
 * project is read.
 */
#pragma once

// A small block catalog, a project builder and profile tables for the compiler tests.

#include "catalog/BlockCatalog.h"
#include "catalog/PlcProfiles.h"
#include "compiler/CompileContext.h"
#include "compiler/PlcCompiler.h"
#include "compiler/ProjectFlattener.h"
#include "compiler/VariableAllocator.h"
#include "project/QvnProject.h"

#include "core/support/TestProjectBuilder.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tarvik::testing {

inline BlockDef testDef(std::string type, std::vector<std::string_view> pins,
                        std::string category = "Test") {
    return makeTestDef(std::move(type), pins, "TEST-", std::move(category));
}

inline CodeLayout::Pin layoutPin(std::string io, std::string dt, std::string name = "",
                                 bool hidden = false) {
    CodeLayout::Pin pin;
    pin.io = std::move(io);
    pin.dt = std::move(dt);
    pin.name = std::move(name);
    // The field is set only for hidden pins, so a visible pin keeps the default of
    // CodeLayout::Pin.
    if (hidden) {
        pin.hidden = true;
    }
    return pin;
}

/// The block types the compiler tests place.
inline const BlockCatalog& testCatalog() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid for all tests.
    static const BlockCatalog catalog = [] {
        std::vector<BlockDef> defs;
        defs.push_back(testDef("And", {"I:En:B", "I:I0:B", "I:I1:B", "O:Q:B"}));
        defs.push_back(testDef("IAdd", {"I:A", "I:B", "O:Q"}));
        defs.push_back(testDef("LAdd", {"I:A:L", "I:B:L", "O:Q:L"}));
        defs.push_back(testDef("FAdd", {"I:A:F", "I:B:F", "P:K:F", "O:Q:F"}));
        defs.push_back(testDef("Yes", {"I:I0:A", "I:I1:A", "O:Q0:A", "O:Q1:A"}));
        // En comes first here but not in Yes, which shifts the pairing of inputs with outputs by
        // one between the two blocks that pass types through.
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
        // A named definition is needed because the addon is set after testDef returns.
        BlockDef cutebot = testDef("CutebotMotors", {"I:En:B"});
        cutebot.addon = "cutebot-pro";
        defs.push_back(cutebot);
        defs.push_back(testDef("8xAI", {"I:En:B", "O:AI0"}, "I/O"));
        defs.push_back(testDef("2xAO", {"I:En:B", "I:AO0"}, "I/O"));
        // Layout outputs: two visible (bool, float) and a hidden state word.
        BlockDef layout = testDef("Layout3", {"I:En:B", "O:A:B", "O:B:F", "O:C"});
        // The layout must exist before the arrow operator reaches into it on the next lines.
        layout.code = CodeLayout{};
        layout.code->functionId = 40;
        layout.code->pins = {layoutPin("in", "Bool"), layoutPin("out", "Bool", "a"),
                             layoutPin("out", "Float", "b"), layoutPin("out", "Long", "s", true)};
        defs.push_back(layout);
        // Defined without pins, since the pins of macros and their inputs and outputs come from
        // the elements a test places.
        defs.push_back(testDef("Macro", {}));
        defs.push_back(testDef("Macro IO", {}));
        return BlockCatalog(std::move(defs));
    }();
    return catalog;
}

/// The shared builder over the compiler tests' catalog; macro blocks are named "M" + id.
class ProjectBuilder : public TestProjectBuilder {
public:
    // The default matches the "[Plain]" section the tests put in their profile tables.
    explicit ProjectBuilder(std::string_view profile = "Plain")
        : TestProjectBuilder(testCatalog(), profile) {}

    QvnModule macro(std::int64_t id, std::string_view macro, int ins, int outs,
                    std::string_view page = "List 1") {
        // The qualified name selects the base class version; without it the call would recurse
        // without end.
        QvnModule block = TestProjectBuilder::macro(id, macro, ins, outs, page);
        block.node->setAttribute("M" + std::to_string(id), "NAME");
        return block;
    }

    // Adds constant "C" plus id, so id 7 is named C7. Without a data type the DATA_TYPE attribute
    // is left out altogether, which is not the same as passing an empty string. The project must
    // already have a CONSTANTS section, as the pointer is not checked.
    void constant(std::int64_t id, std::optional<std::string> dataType, std::string value) {
        std::vector<XmlAttribute> attributes = {{"ID", std::to_string(id)},
                                                {"NAME", "C" + std::to_string(id)}};
        if (dataType) {
            attributes.emplace_back("DATA_TYPE", *dataType);
        }
        attributes.emplace_back("VALUE", std::move(value));
        project.section("CONSTANTS")->append(XmlNode::make("CONSTANT", attributes));
    }
};

/// A pin element of a block: its input, parameter or output number.
inline QvnPin inputPin(const QvnModule& block, int i) {
    // The index counts from 0 within this kind of pin and is not checked, so the element must have
    // been placed with enough of them. Changes made through the returned pin's node reach the
    // project.
    return block.inputPins()[static_cast<std::size_t>(i)];
}
inline QvnPin paramPin(const QvnModule& block, int i) {
    return block.paramPins()[static_cast<std::size_t>(i)];
}

/// A context flattened (and allocated, when asked) over the builder's project.
inline CompileContext flattened(ProjectBuilder& builder, const PlcProfiles& profiles,
                                bool allocate = true) {
    // The profile name is read back from the project's root element, and a project without one
    // gives an empty name.
    CompileContext context(builder.project, testCatalog(), profiles,
                           builder.project.root()->attribute("PROFILE").value_or(""));
    // Flattening comes first because variables are allocated for the flat blocks it produces.
    // Tests that only ask for output types skip the allocation.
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
    // A null encoder is handed on as it is, for tests that need no block records.
    services.records = records;
    return PlcCompiler(builder.project, testCatalog(), services).compile();
}

/// The little-endian word at a byte offset.
inline unsigned wordAt(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    // The bytes 0x34, 0x12 give 0x1234. Both at and at + 1 must lie inside the vector, as neither
    // index is checked.
    return bytes[at] | (bytes[at + 1] << 8);
}

} // namespace tarvik::testing
