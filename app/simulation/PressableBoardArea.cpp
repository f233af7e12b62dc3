/*
 * Answers tooltip requests with the subclass's helpAt and calls its endPress when focus or mouse
 * grab is lost.
 */
#include "simulation/PressableBoardArea.h"

#include <QHelpEvent>
#include <QToolTip>

namespace tarvik {

bool PressableBoardArea::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::ToolTip: {
        auto* help = static_cast<QHelpEvent*>(event);
        const QString text = helpAt(help->pos());
        if (text.isEmpty()) {
            QToolTip::hideText();
        } else {
            QToolTip::showText(help->globalPos(), text, this);
        }
        return true;
    }
    case QEvent::WindowDeactivate:
    // Both events still reach QWidget::event below, so its own handling is kept.
    case QEvent::UngrabMouse:
        endPress();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

} // namespace tarvik
