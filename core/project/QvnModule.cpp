#include "project/QvnModule.h"

namespace tarvik {

std::vector<QvnPin> QvnModule::pins(std::string_view group, std::string_view pin) const {
    std::vector<QvnPin> found;
    if (auto parent = node->child(group)) {
        for (const auto& c : parent->children) {
            if (c->name == pin) {
                found.push_back(QvnPin{c});
            }
        }
    }
    return found;
}

} // namespace tarvik
