/*
 * Looks up properties and compares whole object trees by content, recursing through the children.
 */
#include "interchange/DfmObject.h"

namespace tarvik {

const DfmValue* DfmObject::property(const std::string& path) const {
    const auto found = properties.find(path);
    return found == properties.end() ? nullptr : &found->second;
}

bool DfmObject::sameTree(const DfmObject& a, const DfmObject& b) {
    // The equal child counts checked here keep b.children[i] in range below; the objects are
    // compared, not their pointers.
    if (a.name != b.name || a.className != b.className || a.properties != b.properties ||
        a.children.size() != b.children.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.children.size(); ++i) {
        if (!sameTree(*a.children[i], *b.children[i])) {
            return false;
        }
    }
    return true;
}

} // namespace tarvik
