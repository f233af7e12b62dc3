#pragma once

// Generated projects from the shipped block catalog for the benchmarks: blocks with their
// catalog pins (enabled, resets off, other inputs 1, so that every block does its work), wired
// in chains, the top page alternating plain blocks with instances of a macro nested three deep.

#include "catalog/BlockCatalog.h"
#include "project/QvnProject.h"
#include "project/XmlNode.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik::bench {

/// Blocks on each macro page, outermost first; one instance of the outer macro flattens to 20.
inline constexpr std::array<int, 3> macroPageBlocks = {6, 6, 8};
inline constexpr int blocksPerInstance = 20;

/// The block types the drawing, preview and simulation benchmarks take in turn.
inline constexpr std::array<std::string_view, 10> drawnFamilies = {
    "IAdd", "And", "Timer", "Comparator", "LAdd", "Or", "FAdd", "Counter", "Not", "Copy"};
/// The block types the compiling and checking benchmarks take in turn.
inline constexpr std::array<std::string_view, 8> compiledFamilies = {
    "IAdd", "LAdd", "FAdd", "And", "Timer", "Copy", "Counter", "Comparator"};

class GeneratedProject {
public:
    GeneratedProject() : m_project(QvnProject::newProjectRoot(std::nullopt)) {
        m_project.root()->setAttribute("Tarvik Uno", "PROFILE");
        m_modules = m_project.section("MODULES");
        // The new project already holds the group, and readers take the first one of a name.
        auto connections = m_project.section("CONNECTIONS");
        m_wires = connections->child("IN_CONNECTIONS");
        if (!m_wires) {
            m_wires = connections->append(XmlNode::make("IN_CONNECTIONS"));
        }
    }

    const QvnProject& project() const { return m_project; }

    /// The top page's elements in turn a plain block and an instance of the three-deep macro,
    /// on three threads, each wired from the one before it; types taken in turn.
    QvnProject mixed(int blocks, std::span<const std::string_view> families) {
        for (int level = 0; level < 3; ++level) {
            macroPage(level, families);
        }
        std::int64_t previous = 0;
        int placed = 0;
        for (int i = 0; placed < blocks; ++i) {
            const bool instance = i % 2 == 1 && placed + blocksPerInstance <= blocks;
            const std::int64_t thread = 1 + i % 3;
            const std::int64_t id = instance ? macroBlock("List 1", "L0", thread)
                                             : id0(block(familyAt(families, i), "List 1", thread));
            if (previous != 0) {
                wire(previous, 0, id, 1);
            }
            previous = id;
            placed += instance ? blocksPerInstance : 1;
        }
        return m_project;
    }

    /// A block with its catalog pins; variable groups get their default count.
    XmlNodePtr block(std::string_view type, std::string_view page, std::int64_t thread) {
        const BlockDef* def = BlockCatalog::shared().blockOfType(type);
        std::vector<std::string> inputs;
        int params = 0;
        int outs = 0;
        for (const auto& pin : def->pins) {
            const int count = pin.variable ? pin.defaultCount.value_or(2) : 1;
            for (int i = 0; i < count; ++i) {
                if (pin.kind == PinKind::input) {
                    inputs.push_back(pin.abbr == "Rst" ? "0" : pin.abbr == "Dly" ? "10" : "1");
                } else if (pin.kind == PinKind::output) {
                    ++outs;
                } else {
                    ++params;
                }
            }
        }
        return element(def->guid, page, thread, inputs, params, outs);
    }

    /// A wire from output `out` of block `from` into input `in` of block `to`.
    void wire(std::int64_t from, int out, std::int64_t to, int in) {
        m_wires->append(XmlNode::make("CONNECTION", {{"IN_MODULE_ID", std::to_string(to)},
                                                     {"IN_PIN_ID", std::to_string(in)},
                                                     {"OUT_MODULE_ID", std::to_string(from)},
                                                     {"OUT_PIN_ID", std::to_string(out)}}));
    }

    static std::int64_t id0(const XmlNodePtr& node) { return node->intAttribute("ID").value(); }

    static void setInput(const XmlNodePtr& node, std::size_t pin, const std::string& value) {
        node->child("IN_PINS")->children.at(pin)->setAttribute(value, "VALUE");
    }

private:
    static std::string_view familyAt(std::span<const std::string_view> families, int i) {
        return families[static_cast<std::size_t>(i) % families.size()];
    }

    void macroPage(int level, std::span<const std::string_view> families) {
        const std::string page = "*L" + std::to_string(level);
        std::int64_t previous = macroIO(page, "0", 0, 1);
        for (int i = 0; i < macroPageBlocks[static_cast<std::size_t>(level)]; ++i) {
            const std::int64_t id = id0(block(familyAt(families, i + level), page, 0));
            wire(previous, 0, id, 1);
            previous = id;
        }
        if (level < 2) {
            const std::int64_t inner = macroBlock(page, "L" + std::to_string(level + 1), 0);
            wire(previous, 0, inner, 0);
            previous = inner;
        }
        wire(previous, 0, macroIO(page, "1", 1, 0), 0);
    }

    std::int64_t macroBlock(std::string_view page, const std::string& macro, std::int64_t thread) {
        XmlNodePtr node =
            element(BlockCatalog::shared().blockOfType("Macro")->guid, page, thread, {"0"}, 0, 1);
        node->setAttribute(macro, "MACRO_NAME");
        return id0(node);
    }

    std::int64_t macroIO(std::string_view page, std::string_view kind, int ins, int outs) {
        XmlNodePtr node =
            element(BlockCatalog::shared().blockOfType("Macro IO")->guid, page, 0,
                    std::vector<std::string>(static_cast<std::size_t>(ins), "0"), 0, outs);
        node->setAttribute(std::string(kind), "KIND");
        return id0(node);
    }

    XmlNodePtr element(const std::string& guid, std::string_view page, std::int64_t thread,
                       const std::vector<std::string>& inputs, int params, int outs) {
        const std::int64_t id = ++m_lastID;
        auto node = XmlNode::make("MODULE", {{"ID", std::to_string(id)},
                                             {"GUID", guid},
                                             {"NAME", "B" + std::to_string(id)},
                                             {"PAGE", std::string(page)},
                                             {"ORDER", std::to_string(id * 10)},
                                             {"THREAD_ID", std::to_string(thread)}});
        auto in = node->append(XmlNode::make("IN_PINS"));
        for (const std::string& value : inputs) {
            in->append(XmlNode::make("IN_PIN", {{"VALUE", value}}));
        }
        const auto group = [&](const char* name, const char* pin, int count) {
            auto g = node->append(XmlNode::make(name));
            for (int i = 0; i < count; ++i) {
                g->append(XmlNode::make(pin, {{"VALUE", "0"}}));
            }
        };
        group("PARAM_PINS", "PARAM_PIN", params);
        group("OUT_PINS", "OUT_PIN", outs);
        m_modules->append(node);
        return node;
    }

    QvnProject m_project;
    XmlNodePtr m_modules;
    XmlNodePtr m_wires;
    std::int64_t m_lastID = 0;
};

/// A chain of Yes blocks whose flat order runs against the data flow, read by an IAdd.
inline QvnProject reversedYesChain(int length) {
    GeneratedProject generated;
    std::int64_t previous = 0;
    for (int i = 0; i < length; ++i) {
        const std::int64_t id = GeneratedProject::id0(generated.block("Yes", "List 1", 1));
        if (previous != 0) {
            generated.wire(id, 0, previous, 0);
        }
        previous = id;
    }
    generated.wire(GeneratedProject::id0(generated.block("IAdd", "List 1", 1)), 0, previous, 0);
    return generated.project();
}

} // namespace tarvik::bench
