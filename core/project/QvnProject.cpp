/*
 * Gives access to a project through its element tree, which it changes in place. Sections reached
 * through the section helper are created when missing, so even listing modules or connections can
 * add to the tree, while the const readers leave it alone. Modules and connections are handed out
 * as thin wrappers around the live nodes, so an edit made through one changes the project.
 */
#include "project/QvnProject.h"

#include "project/XmlText.h"

#include <string_view>
#include <utility>

namespace tarvik {

QvnProject::QvnProject(XmlNodePtr root) : m_root(std::move(root)) {}

void QvnProject::replaceContents(const XmlNode& node) {
    // Copy first: the node may be part of this very tree.
    auto attributes = node.attributes;
    auto children = node.children;
    auto text = node.text;
    // The root node stays the same object and keeps its name, so pointers to it remain valid. The
    // copied children are pointers, so the nodes below are shared with the source, not cloned.
    m_root->attributes = std::move(attributes);
    m_root->children = std::move(children);
    m_root->text = std::move(text);
}

XmlNodePtr QvnProject::section(std::string_view name) {
    if (auto found = m_root->child(name)) {
        return found;
    }
    return m_root->append(XmlNode::make(std::string(name)));
}

XmlNodePtr QvnProject::pagesElement() {
    return section("PAGES");
}

XmlNodePtr QvnProject::constantsSection() {
    return section("CONSTANTS");
}

XmlNodePtr QvnProject::graphicsSection() {
    return section("PROJECT_GRAPHICS");
}

std::vector<QvnModule> QvnProject::modules() {
    std::vector<QvnModule> found;
    for (const auto& c : section("MODULES")->children) {
        if (c->name == "MODULE") {
            found.push_back(QvnModule{c});
        }
    }
    return found;
}

std::optional<QvnModule> QvnProject::module(std::int64_t id) {
    for (const auto& c : section("MODULES")->children) {
        // The first match wins when IDs repeat. A block without a readable ID never matches, not
        // even 0, although its id() reports 0.
        if (c->name == "MODULE" && c->intAttribute("ID") == id) {
            return QvnModule{c};
        }
    }
    return std::nullopt;
}

namespace {

std::vector<QvnConnection> connectionsIn(const XmlNodePtr& connections, std::string_view group) {
    std::vector<QvnConnection> found;
    // Unlike CONNECTIONS itself, a missing group is not created; it just yields an empty list.
    if (auto parent = connections->child(group)) {
        for (const auto& c : parent->children) {
            if (c->name == "CONNECTION") {
                found.push_back(QvnConnection{c});
            }
        }
    }
    return found;
}

} // namespace

std::vector<QvnConnection> QvnProject::inputConnections() {
    return connectionsIn(section("CONNECTIONS"), "IN_CONNECTIONS");
}

std::vector<QvnConnection> QvnProject::paramConnections() {
    return connectionsIn(section("CONNECTIONS"), "PARAM_CONNECTIONS");
}

std::vector<XmlNodePtr> QvnProject::constants() const {
    auto parent = m_root->child("CONSTANTS");
    return parent ? parent->childrenNamed("CONSTANT") : std::vector<XmlNodePtr>{};
}

namespace {

constexpr std::string_view breadboardElement = "TARVIK_BREADBOARD";

} // namespace

std::optional<std::vector<std::uint8_t>> QvnProject::breadboardDocument() const {
    auto element = m_root->child(breadboardElement);
    // An element without text counts as no document.
    if (!element || !element->text) {
        return std::nullopt;
    }
    return std::vector<std::uint8_t>(element->text->begin(), element->text->end());
}

void QvnProject::setBreadboardDocument(const std::optional<std::vector<std::uint8_t>>& data) {
    // Removes every such element, so at most one exists afterwards. This comes before the check
    // below, so refused data leaves the project with no document.
    erase_if(m_root->children, [](const XmlNodePtr& c) { return c->name == breadboardElement; });
    if (!data) {
        return;
    }
    std::string text(data->begin(), data->end());
    // The bytes are stored as element text, so data that fails the text check is not added.
    if (xmltext::checkText(text, false).fault != xmltext::TextFault::none) {
        return;
    }
    m_root->append(
        XmlNode::make(std::string(breadboardElement), {{"VERSION", "1"}}, {}, std::move(text)));
}

} // namespace tarvik
