#pragma once

// Small project fixtures written as XML text, for the project-model tests.

#include "project/QvnProject.h"
#include "project/XmlReader.h"

#include <string>
#include <string_view>
#include <vector>

namespace tarvik::testing {

/// A project over the root parsed from the text.
inline QvnProject projectFromXml(std::string_view xml) {
    return QvnProject(XmlReader::parse(xml));
}

/// "IN_MODULE_ID.IN_PIN_ID<-OUT_MODULE_ID.OUT_PIN_ID" of every wire of a list, in order.
inline std::vector<std::string> wireTexts(const std::vector<QvnConnection>& wires) {
    std::vector<std::string> texts;
    for (const auto& w : wires) {
        auto text = [](const std::optional<std::int64_t>& n) {
            return n ? std::to_string(*n) : std::string("?");
        };
        texts.push_back(text(w.inModuleID()) + "." + text(w.inPinID()) + "<-" +
                        text(w.outModuleID()) + "." + text(w.outPinID()));
    }
    return texts;
}

/// The value of one attribute of every block, in document order ("-" when absent).
inline std::vector<std::string> blockAttributes(QvnProject& project, std::string_view name) {
    std::vector<std::string> values;
    for (const auto& block : project.modules()) {
        values.push_back(block.node->attribute(name).value_or("-"));
    }
    return values;
}

} // namespace tarvik::testing
