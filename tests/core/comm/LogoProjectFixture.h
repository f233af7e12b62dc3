#pragma once

#include "catalog/BlockCatalog.h"
#include "project/QvnProject.h"

#include <gtest/gtest.h>

#include <string>

namespace tarvik::testing_support {

/// A LOGO! project built block by block from the shipped catalog.
class LogoProject {
public:
    LogoProject() : project(QvnProject::newProjectRoot(std::nullopt)) {
        project.root()->setAttribute("Siemens LOGO! 8", "PROFILE");
    }

    /// Places a block of the type on the page and names it.
    QvnModule add(const std::string& type, const std::string& name,
                  const std::string& page = "List 1") {
        const BlockDef* def = BlockCatalog::shared().blockOfType(type);
        EXPECT_TRUE(def) << type;
        QvnModule module = project.addModule(*def, page, {0, 0});
        module.node->setAttribute(name, "NAME");
        return module;
    }

    /// The index of the pin with that label on a side ("DO4" of an 8xDO is input 5).
    int pin(const QvnModule& module, const std::string& label, bool output) {
        const ResolvedPins pins = BlockCatalog::shared().resolvedPins(module, "Siemens LOGO! 8");
        for (const ResolvedPin& p : output ? pins.outputs : pins.inputs) {
            if (p.label == label) {
                return p.index;
            }
        }
        ADD_FAILURE() << "no pin " << label;
        return -1;
    }

    void wire(const QvnModule& from, int output, const QvnModule& to, int input) {
        project.addConnection({from.id(), PinRef::Side::output, output},
                              {to.id(), PinRef::Side::input, input});
    }

    QvnProject project;
};

} // namespace tarvik::testing_support
