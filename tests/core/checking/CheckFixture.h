#pragma once

// Projects for the checker and explainer cases, built over the shipped catalog so that pin
// labels and block types are the real ones.

#include "catalog/BlockCatalog.h"
#include "project/QvnProject.h"
#include "project/XmlNode.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarvik::testing {

class CheckFixture {
public:
    explicit CheckFixture(std::string_view profile = "Braxo-P")
        : project(QvnProject::newProjectRoot(std::nullopt)) {
        project.root()->setAttribute(std::string(profile), "PROFILE");
    }

    /// A block of a catalog type (an unknown type gets an unknown GUID) with the definition's
    /// pins and default values, a variable group at its default count; named `name` (else
    /// type + id), ORDER id × 10, THREAD_ID 1.
    XmlNodePtr add(std::string_view type, std::int64_t id, std::string_view name = {},
                   std::string_view page = "List 1") {
        const BlockDef* def = BlockCatalog::shared().blockOfType(type);
        auto node = XmlNode::make(
            "MODULE",
            {{"ID", std::to_string(id)},
             {"GUID", def != nullptr ? def->guid : "{00000000-NOT-IN-CATALOG}"},
             {"NAME", name.empty() ? std::string(type) + std::to_string(id) : std::string(name)},
             {"PAGE", std::string(page)},
             {"ORDER", std::to_string(id * 10)},
             {"THREAD_ID", "1"}});
        auto ins = node->append(XmlNode::make("IN_PINS"));
        auto params = node->append(XmlNode::make("PARAM_PINS"));
        auto outs = node->append(XmlNode::make("OUT_PINS"));
        if (def != nullptr) {
            for (const PinDef& pin : def->pins) {
                const int count = pin.variable ? pin.defaultCount.value_or(2) : 1;
                for (int i = 0; i < count; ++i) {
                    if (pin.kind == PinKind::input) {
                        ins->append(XmlNode::make("IN_PIN", {{"VALUE", pin.defaultValue}}));
                    } else if (pin.kind == PinKind::parameter) {
                        params->append(XmlNode::make("PARAM_PIN", {{"VALUE", pin.defaultValue}}));
                    } else {
                        outs->append(XmlNode::make("OUT_PIN"));
                    }
                }
            }
        }
        project.section("MODULES")->append(node);
        return node;
    }

    /// The element of a block's input (or parameter) pin.
    XmlNodePtr pin(std::int64_t id, int index, bool param = false) {
        return module(id)
            ->child(param ? "PARAM_PINS" : "IN_PINS")
            ->children.at(static_cast<std::size_t>(index));
    }

    void value(std::int64_t id, int index, std::optional<std::string> text, bool param = false) {
        pin(id, index, param)->setAttribute(text, "VALUE");
    }

    /// Sets the input count of a variable group: `count` pins of `value`.
    void inputs(std::int64_t id, int count, const std::string& value) {
        auto group = module(id)->child("IN_PINS");
        group->children.clear();
        for (int i = 0; i < count; ++i) {
            group->append(XmlNode::make("IN_PIN", {{"VALUE", value}}));
        }
    }

    XmlNodePtr module(std::int64_t id) {
        for (const XmlNodePtr& node : project.section("MODULES")->children) {
            if (node->intAttribute("ID") == id) {
                return node;
            }
        }
        return nullptr;
    }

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
};

} // namespace tarvik::testing
