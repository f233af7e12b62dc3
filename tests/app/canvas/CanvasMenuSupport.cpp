/*
 * Reads and steps back a document's undo stack, and finds the entries of a built menu by their
 * visible titles, so that a menu test can pick an entry and check the step it made.
 */
#include "CanvasMenuSupport.h"

#include <QUndoStack>

namespace tarvik::test {

int MenuFixture::steps() const {
    return document.undoStack()->index();
}

QString MenuFixture::lastStep() const {
    return document.undoStack()->undoText();
}

void MenuFixture::undo() {
    document.undoStack()->undo();
}

QAction* entry(QMenu& menu, std::initializer_list<const char*> path) {
    QMenu* current = &menu;
    QAction* found = nullptr;
    for (const char* title : path) {
        if (current == nullptr) {
            return nullptr;
        }
        // Cleared at each level, or a missing title would return the parent's entry.
        found = nullptr;
        for (QAction* action : current->actions()) {
            if (action->text() == QString::fromUtf8(title)) {
                found = action;
                break;
            }
        }
        if (found == nullptr) {
            return nullptr;
        }
        // An entry without a submenu gives null here, which fails only if another title follows.
        current = found->menu<QMenu*>();
    }
    return found;
}

QStringList titles(QMenu& menu) {
    QStringList list;
    for (const QAction* action : menu.actions()) {
        list << (action->isSeparator() ? QStringLiteral("-") : action->text());
    }
    return list;
}

} // namespace tarvik::test
