#include "shell/DestructiveText.h"

#include "shell/Appearance.h"
#include "shell/EditorColors.h"

#include <QEvent>
#include <QWidget>

namespace tarvik {

namespace {

void paint(QWidget& widget) {
    const QColor red = EditorColors::destructiveText(Appearance::effectiveIsDark());
    QPalette palette = widget.palette();
    // Setting the palette announces a palette change of its own.
    if (palette.color(QPalette::ButtonText) == red && palette.color(QPalette::WindowText) == red) {
        return;
    }
    palette.setColor(QPalette::ButtonText, red);
    palette.setColor(QPalette::WindowText, red);
    widget.setPalette(palette);
}

// A colour set once would stay the red of the appearance the control was made in.
class AppearanceFollower : public QObject {
public:
    explicit AppearanceFollower(QWidget& widget) : QObject(&widget), m_widget(widget) {
        widget.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (watched == &m_widget &&
            (type == QEvent::ApplicationPaletteChange || type == QEvent::PaletteChange)) {
            paint(m_widget);
        }
        return false;
    }

private:
    QWidget& m_widget;
};

} // namespace

void showAsDestructive(QWidget& widget) {
    paint(widget);
    new AppearanceFollower(widget);
}

} // namespace tarvik
