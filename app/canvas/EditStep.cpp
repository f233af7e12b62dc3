/*
 * Copies the root before the change runs, since a copy taken afterwards would already contain the
 * edit.
 */
#include "canvas/EditStep.h"

#include "shell/QvnDocument.h"

#include <utility>

namespace tarvik {

void editStep(QvnDocument& document, const QString& actionName,
              const std::function<void(QvnProject&)>& change) {
    QvnProject& project = document.project();
    XmlNodePtr before = project.root()->copy();
    change(project);
    document.registerUndo(std::move(before), actionName);
}

} // namespace tarvik
