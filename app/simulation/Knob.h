#pragma once

#include <QWidget>

#include <functional>
#include <optional>

namespace tarvik {

/// A rotary potentiometer turned by dragging up and down: 1023 / 4 points of travel cover the
/// whole range, whatever the maximum. It shows the value its owner gives it, not the one it
/// reports.
class Knob : public QWidget {
    Q_OBJECT

public:
    explicit Knob(QWidget* parent = nullptr);

    int value() const { return m_value; }
    int maximum() const { return m_maximum; }
    void setValue(int value, int maximum);
    /// Drawn fainter, e.g. while the input is fed from elsewhere.
    void setOpacity(double opacity);
    double opacity() const { return m_opacity; }
    /// Called with each new value while dragging, also when it equals the shown one.
    std::function<void(int)> onChange;

    /// The pointer's angle in degrees from +x toward +y: 135 at 0, 405 at full scale.
    static double pointerAngle(int value, int maximum);
    /// The value a drag reports: `start` less the scaled travel `dy` (downward positive).
    static int dragValue(int start, double dy, int maximum);
    static void paint(QPainter& painter, QSizeF size, int value, int maximum);

    QSize sizeHint() const override { return {40, 40}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void drag(double y);

    int m_value = 0;
    int m_maximum = 100;
    double m_opacity = 1;
    /// The value when the current drag began; none at rest.
    std::optional<int> m_start;
    double m_pressY = 0;
};

} // namespace tarvik
