/*
 * Scrolls by listening to the application-wide focus signal.
 */
#include "shell/FocusInView.h"

#include <QApplication>
#include <QScrollArea>

namespace tarvik {

void keepFocusInView(QScrollArea& area) {
    area.setFocusPolicy(Qt::NoFocus);
    // The area is the context object too, so the connection ends when the area is destroyed.
    QObject::connect(qApp, &QApplication::focusChanged, &area, [&area](QWidget*, QWidget* now) {
        if (now != nullptr && area.widget() != nullptr && area.widget()->isAncestorOf(now)) {
            area.ensureWidgetVisible(now);
        }
    });
}

} // namespace tarvik
