#pragma once

// Projects over the shipped block catalog for the record encoder tests: fixture XML whose
// MODULE elements name their block type in GUID, replaced here by the type's real GUID.

#include "catalog/BlockCatalog.h"
#include "catalog/PlcProfiles.h"
#include "compiler/BlockEncoder.h"
#include "compiler/CompileContext.h"
#include "compiler/PlcCompiler.h"
#include "compiler/ProjectConstants.h"
#include "compiler/ProjectFlattener.h"
#include "compiler/VariableAllocator.h"
#include "project/QvnProject.h"
#include "project/XmlNode.h"
#include "project/XmlReader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik::testing {

using Words = std::vector<std::uint16_t>;

/// A profile table whose profile "Plain" runs every block, without menu record, aligned to 16;
/// "PlainRom" also carries the ROM block in the image; "Tarvik micro:bit" is the same with the
/// own firmware, so that it runs the own firmware's blocks too.
inline const PlcProfiles& plainProfiles() {
    static const PlcProfiles profiles = PlcProfiles::fromBytes(
        "[Braxo-P]\n"
        "[Plain]\nMenuItemCount=0\nImageAlign=16\nVersion=9\n"
        "[PlainRom]\nMenuItemCount=0\nImageAlign=16\nVersion=9\nExtendedRomVars=1\n"
        "[Tarvik micro:bit]\nMenuItemCount=0\nImageAlign=16\nVersion=9\n",
        "test.ini");
    return profiles;
}

/// The project of a fixture text; each MODULE's GUID names a block type of the catalog.
inline QvnProject fixtureProject(std::string_view xml) {
    QvnProject project(XmlReader::parse(xml));
    for (const QvnModule& module : project.modules()) {
        const BlockDef* def = BlockCatalog::shared().blockOfType(module.guid());
        module.node->setAttribute(def ? def->guid : "{UNKNOWN}", "GUID");
    }
    return project;
}

/// The project of a fixture file under tests/data/compiler.
inline QvnProject fixtureFile(std::string_view name) {
    std::ifstream file(std::string(TARVIK_TEST_DATA_DIR) + "/compiler/" + std::string(name),
                       std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return fixtureProject(text.str());
}

/// A project element around the given MODULE elements, wires and constants.
inline std::string projectXml(std::string_view modules, std::string_view wires = "",
                              std::string_view constants = "") {
    return "<QVN_PROJ PROFILE=\"Plain\"><PAGES><PAGE CAPTION=\"List 1\"/></PAGES><MODULES>" +
           std::string(modules) + "</MODULES><CONNECTIONS><IN_CONNECTIONS>" + std::string(wires) +
           "</IN_CONNECTIONS></CONNECTIONS><CONSTANTS>" + std::string(constants) +
           "</CONSTANTS></QVN_PROJ>";
}

/// One pin group: a pin element per entry, each entry the element's attribute text.
inline std::string pinGroup(std::string_view group, std::initializer_list<std::string_view> pins) {
    std::string text = "<" + std::string(group) + "_PINS>";
    for (std::string_view attributes : pins) {
        text += "<" + std::string(group) + "_PIN " + std::string(attributes) + "/>";
    }
    return text + "</" + std::string(group) + "_PINS>";
}

/// A MODULE element of a block type on page "List 1" in thread 1, ordered by its id.
inline std::string moduleXml(std::int64_t id, std::string_view type, std::string_view pins,
                             std::string_view attributes = "") {
    const std::string n = std::to_string(id);
    return "<MODULE ID=\"" + n + "\" GUID=\"" + std::string(type) + "\" NAME=\"B" + n +
           "\" PAGE=\"List 1\" ORDER=\"" + n + "\" THREAD_ID=\"1\" " + std::string(attributes) +
           ">" + std::string(pins) + "</MODULE>";
}

/// A wire from output `out` of block `from` into input `in` of block `to`.
inline std::string wireXml(std::int64_t from, int out, std::int64_t to, int in) {
    return "<CONNECTION IN_MODULE_ID=\"" + std::to_string(to) + "\" IN_PIN_ID=\"" +
           std::to_string(in) + "\" OUT_MODULE_ID=\"" + std::to_string(from) + "\" OUT_PIN_ID=\"" +
           std::to_string(out) + "\"/>";
}

/// The compiler's tables after the passes that come before the records: constants,
/// flattening and allocation.
inline CompileContext preparedContext(const QvnProject& project) {
    CompileContext context(project, BlockCatalog::shared(), plainProfiles(), "Plain");
    ProjectConstants::build(context);
    ProjectFlattener::flatten(context);
    VariableAllocator::allocate(context);
    return context;
}

/// The record of the flat block with that top-level id; empty when it writes none.
inline Words recordOf(CompileContext& context, std::int64_t id) {
    const FlatModule* module = context.flatModule({id});
    EXPECT_NE(module, nullptr) << "no block " << id;
    if (!module) {
        return {};
    }
    return BlockEncoder::shared().blockRecord(*module, context).value_or(Words{});
}

/// The compiled program of a project with the record encoder of the boards.
inline CompiledProgram compiledProgram(const QvnProject& project) {
    PlcCompiler::Services services;
    services.profiles = &plainProfiles();
    services.records = &BlockEncoder::shared();
    return PlcCompiler(project, BlockCatalog::shared(), services).compile();
}

/// Little-endian words of a byte range.
inline Words wordsOf(const std::vector<std::uint8_t>& bytes, std::size_t from, std::size_t count) {
    Words words;
    for (std::size_t i = 0; i < count && from + 2 * i + 1 < bytes.size(); ++i) {
        words.push_back(
            static_cast<std::uint16_t>(bytes[from + 2 * i] | (bytes[from + 2 * i + 1] << 8)));
    }
    return words;
}

/// Words as hexadecimal text, so that failures show the record.
inline std::string hex(const Words& words) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (const std::uint16_t w : words) {
        text += text.empty() ? "" : " ";
        for (int shift = 12; shift >= 0; shift -= 4) {
            text.push_back(digits[(w >> shift) & 0xF]);
        }
    }
    return text;
}

} // namespace tarvik::testing
