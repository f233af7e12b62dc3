#pragma once

#include <QWidget>

namespace tarvik {

/// A half-circle dial whose needle shows a servo angle: 0 left, 90 up, 180 right.
class ServoDial : public QWidget {
    Q_OBJECT

public:
    explicit ServoDial(QWidget* parent = nullptr);

    void setAngle(double angle);
    double angle() const { return m_angle; }

    struct Colors {
        QColor arc;
        QColor needle;
        QColor hub;
    };
    static void paint(QPainter& painter, QSizeF size, double angle, const Colors& colors);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_angle = 0;
};

} // namespace tarvik
