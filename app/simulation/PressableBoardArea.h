#pragma once

#include <QPointF>
#include <QString>
#include <QWidget>

namespace tarvik {

/// A drawn board whose parts the pointer presses: it shows the help of the part under the pointer
/// as its tooltip, and ends a press when no release can come any more (the window lost focus or
/// the mouse grab went).
class PressableBoardArea : public QWidget {
    Q_OBJECT

public:
    using QWidget::QWidget;

    /// The help text of the part under that point; empty over none.
    virtual QString helpAt(QPointF point) const = 0;

protected:
    /// Lets go of whatever the pointer holds pressed; nothing when it holds nothing.
    virtual void endPress() = 0;
    bool event(QEvent* event) override;
};

} // namespace tarvik
