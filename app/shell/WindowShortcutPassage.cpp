/*
 * Decides, key by key, whether a text field or its window gets a key press. Qt sends the focused
 * widget a ShortcutOverride event before it tries the shortcuts, and a field that accepts it keeps
 * the key. The filter holds that event back from the field when editsText does not claim the key
 * and the window has a matching enabled action.
 */
#include "shell/WindowShortcutPassage.h"

#include <QAction>
#include <QKeyEvent>
#include <QKeySequence>
#include <QWidget>

namespace tarvik {

namespace {

// What a user expects a text field to do with a key, whatever the window binds to it.
bool editsText(const QKeyEvent& key) {
    constexpr Qt::KeyboardModifiers commandModifiers =
        Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    // Shift is not among the command modifiers, so Shift+A counts as typing, and so does a
    // function key pressed alone.
    if ((key.modifiers() & commandModifiers) == Qt::KeyboardModifiers()) {
        return true;
    }
    for (QKeySequence::StandardKey standard :
         {QKeySequence::Copy, QKeySequence::Cut, QKeySequence::Paste, QKeySequence::Undo,
          QKeySequence::Redo, QKeySequence::SelectAll}) {
        if (key.matches(standard)) {
            return true;
        }
    }
    switch (key.key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        return true;
    default:
        return false;
    }
}

} // namespace

WindowShortcutPassage::WindowShortcutPassage(QWidget& field) : QObject(&field) {
    field.installEventFilter(this);
}

bool WindowShortcutPassage::passes(const QWidget& field, const QKeyEvent& key) {
    if (editsText(key)) {
        return false;
    }
    const QKeySequence sequence(key.keyCombination());
    for (const QAction* action : field.window()->findChildren<QAction*>()) {
        // A disabled action, or one limited to its own widget, does not count as a command of the
        // window.
        if (action->isEnabled() && action->shortcutContext() != Qt::WidgetShortcut &&
            action->shortcuts().contains(sequence)) {
            return true;
        }
    }
    return false;
}

bool WindowShortcutPassage::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride && watched->isWidgetType() &&
        passes(*static_cast<QWidget*>(watched), *static_cast<QKeyEvent*>(event))) {
        // Left unaccepted, the key goes to the window's shortcut instead of the field.
        event->ignore();
        // True stops the event here, before the field can accept it.
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace tarvik
