/*
 * Builds the projects, block catalog and geometry that the canvas tests share, without real fonts
 * or files. Blocks and wires are written as the XML elements a project holds, and testGeometry()
 * then lays them out with the catalog and fixed character widths. Expected positions can therefore
 * be worked out by hand and are the same on each machine.
 */
#include "CanvasTestSupport.h"

#include <utility>

namespace tarvik::test {

// The width depends only on length and font: "Gate" is 24 wide in medium, 28 in semibold and 20 in
// small or digits.
qreal fakeTextWidth(const QString& text, BlockFont font) {
    switch (font) {
    case BlockFont::medium:
        return 6.0 * text.size();
    case BlockFont::semibold:
        return 7.0 * text.size();
    case BlockFont::small:
    case BlockFont::digits:
        return 5.0 * text.size();
    }
    return 0;
}

const BlockCatalog& canvasCatalog() {
    // Built on the first call and kept until the program ends, so a geometry or view may go on
    // using the returned reference.
    static const BlockCatalog catalog = [] {
        std::vector<BlockDef> defs;
        for (const auto& [guid, type] :
             std::vector<std::pair<const char*, const char*>>{{gateGuid, "Gate"},
                                                              {lcdGuid, "LcdConfig"},
                                                              {valueGuid, "Value"},
                                                              {segmentGuid, "Segment"},
                                                              {tm1637Guid, "TM1637"},
                                                              {oledGuid, "OledConfig"},
                                                              {matrixGuid, "MicrobitMatrix"}}) {
            BlockDef def;
            def.guid = guid;
            def.type = type;
            def.category = "Bool";
            defs.push_back(std::move(def));
        }
        // As templates the blocks are named by their elements' pins.
        return BlockCatalog({}, std::move(defs));
    }();
    return catalog;
}

QvnProject emptyProject() {
    return QvnProject(QvnProject::newProjectRoot(std::nullopt));
}

namespace {

// The group element is appended even when there are no pins, so a block made by addBlock() has all
// three groups.
void addPins(XmlNode& module, const char* group, const char* pinElement,
             const std::vector<TestPin>& testPins) {
    XmlNodePtr groupNode = module.append(XmlNode::make(group));
    for (const TestPin& pin : testPins) {
        std::vector<XmlAttribute> attributes{{"PIN_NAME", pin.name}, {"TYPE", pin.type}};
        // A pin without a value gets no VALUE attribute at all, which is not the same as an empty
        // one.
        if (pin.value) {
            attributes.emplace_back("VALUE", *pin.value);
        }
        groupNode->append(XmlNode::make(pinElement, std::move(attributes)));
    }
}

} // namespace

XmlNodePtr addBlock(QvnProject& project, const TestBlock& block) {
    std::vector<XmlAttribute> attributes{{"ID", std::to_string(block.id)},
                                         {"GUID", block.guid},
                                         {"PAGE", block.page},
                                         {"X", std::to_string(block.x)},
                                         {"Y", std::to_string(block.y)}};
    // The extra attributes come after the fixed ones and are not checked against them, so a test
    // should pass only names not listed above, such as WIDTH or NAME.
    attributes.insert(attributes.end(), block.attributes.begin(), block.attributes.end());
    XmlNodePtr node = XmlNode::make("MODULE", std::move(attributes));
    addPins(*node, "IN_PINS", "IN_PIN", block.inputs);
    addPins(*node, "PARAM_PINS", "PARAM_PIN", block.params);
    addPins(*node, "OUT_PINS", "OUT_PIN", block.outputs);
    // The project must already have a MODULES section, as the result is used without a null check.
    return project.section("MODULES")->append(node);
}

XmlNodePtr addWire(QvnProject& project, bool isParam, std::vector<XmlAttribute> attributes) {
    XmlNodePtr connections = project.section("CONNECTIONS");
    const char* groupName = isParam ? "PARAM_CONNECTIONS" : "IN_CONNECTIONS";
    XmlNodePtr group = connections->child(groupName);
    // The first wire of a kind creates its group and later ones join it, so the order of the calls
    // is the order of the CONNECTION elements.
    if (!group) {
        group = connections->append(XmlNode::make(groupName));
    }
    return group->append(XmlNode::make("CONNECTION", std::move(attributes)));
}

std::vector<TestPin> pins(const std::string& prefix, int count, const std::string& type) {
    std::vector<TestPin> list;
    for (int i = 0; i < count; ++i) {
        list.push_back({prefix + std::to_string(i), type, std::nullopt});
    }
    return list;
}

XmlNodePtr addBadgedBlock(QvnProject& project) {
    return addBlock(project, {.id = 5,
                              .x = 100,
                              .y = 40,
                              .inputs = {{"A", "I", "4"}, {"B", "B", "1"}},
                              .params = {{"P", "I", "10"}},
                              .outputs = pins("Q", 1)});
}

PageGeometry testGeometry() {
    return PageGeometry(canvasCatalog(), fakeTextWidth);
}

} // namespace tarvik::test
