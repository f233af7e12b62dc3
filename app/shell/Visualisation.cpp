/*
 * Tells whether a project has a visualisation; a missing document and an empty one both count as
 * none.
 */
#include "shell/Visualisation.h"

#include "project/QvnProject.h"

namespace tarvik {

bool hasVisualisation(const QvnProject& project) {
    const auto document = project.orvaneDocument();
    return document && !document->empty();
}

} // namespace tarvik
