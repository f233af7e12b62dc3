#pragma once

#include <QObject>

class QKeyEvent;
class QWidget;

namespace tarvik {

/// Lets the keys of a window's own commands through a text field that would take them for
/// itself (a line edit deletes its line on Ctrl+U), so that the window's shortcuts work
/// wherever the focus sits. The field keeps typing, moving and the standard editing keys.
class WindowShortcutPassage : public QObject {
    Q_OBJECT

public:
    /// Watches the field; owned by it.
    explicit WindowShortcutPassage(QWidget& field);

    /// Whether the key belongs to a command of the field's window rather than to the field.
    static bool passes(const QWidget& field, const QKeyEvent& key);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace tarvik
