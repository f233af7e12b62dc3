/*
 * Calls a paint callback on a widget once at the start and again for each palette event that
 * widget receives, through an event filter object that is the widget's child and is deleted with
 * it.
 */
#include "shell/AppearanceFollower.h"

#include <QEvent>
#include <QWidget>

#include <utility>

namespace tarvik {

namespace {

class AppearanceFollower : public QObject {
public:
    AppearanceFollower(QWidget& widget, std::function<void(QWidget&)> paint)
        : QObject(&widget), m_widget(widget), m_paint(std::move(paint)) {
        widget.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (watched == &m_widget &&
            (type == QEvent::ApplicationPaletteChange || type == QEvent::PaletteChange)) {
            m_paint(m_widget);
        }
        return false;
    }

private:
    QWidget& m_widget;
    std::function<void(QWidget&)> m_paint;
};

} // namespace

void followAppearance(QWidget& widget, std::function<void(QWidget&)> paint) {
    // Runs before the filter is installed, so palette events set off by this first call do not
    // repeat it.
    paint(widget);
    new AppearanceFollower(widget, std::move(paint));
}

} // namespace tarvik
