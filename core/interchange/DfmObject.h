#pragma once

#include "interchange/DfmValue.h"

#include <memory>
#include <string>
#include <vector>

namespace tarvik {

/// One object of a form-text tree: a component with its properties and its nested objects.
/// Objects are shared by reference, as the builders of a tree hand them around.
class DfmObject {
public:
    using Ptr = std::shared_ptr<DfmObject>;

    DfmObject(std::string name, std::string className, DfmProperties properties = {},
              std::vector<Ptr> children = {})
        : name(std::move(name)), className(std::move(className)), properties(std::move(properties)),
          children(std::move(children)) {}

    /// The component name; empty when the header gives only a class.
    const std::string name;
    /// The class name as spelled in the text ("TLabel").
    const std::string className;
    DfmProperties properties;
    /// The nested objects, in text order.
    std::vector<Ptr> children;

    /// The property under that path, or nullptr.
    const DfmValue* property(const std::string& path) const;

    /// Same names, classes and property values, and equal children in the same order.
    static bool sameTree(const DfmObject& a, const DfmObject& b);
};

} // namespace tarvik
