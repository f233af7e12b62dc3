#include "shell/Visualisation.h"

#include "project/QvnProject.h"

namespace tarvik {

bool hasVisualisation(const QvnProject& project) {
    const XmlNodePtr item = project.root()->child("TARVIK_ORVANE");
    return item != nullptr && item->text && !item->text->empty();
}

} // namespace tarvik
