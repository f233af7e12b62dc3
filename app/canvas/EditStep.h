#pragma once

#include <QString>

#include <functional>

namespace tarvik {

class QvnDocument;
class QvnProject;

/// One undoable edit of the canvas, its menus and its sheets: the root is copied, the change
/// made on the live project, and one undo step with the Czech action name registered, also
/// when the change found nothing to change.
void editStep(QvnDocument& document, const QString& actionName,
              const std::function<void(QvnProject&)>& change);

} // namespace tarvik
