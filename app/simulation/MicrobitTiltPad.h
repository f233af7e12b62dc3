#pragma once

#include <QWidget>

namespace tarvik {

class MicrobitBoardView;

/// The square the user drags to tilt the micro:bit: the dot sits at roll (x) and pitch (y).
class MicrobitTiltPad : public QWidget {
    Q_OBJECT

public:
    explicit MicrobitTiltPad(MicrobitBoardView& view, QWidget* parent = nullptr);

    static constexpr double side = 94;
    /// Roll and pitch in whole degrees for a point of the pad: its edge and beyond are 90.
    static std::pair<int, int> tiltAt(QPointF point);
    /// "Náklon desky (akcelerometr): táhni myší (Roll = 0°, Pitch = 0°)".
    QString help() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void dragTo(QPointF point);

    MicrobitBoardView& m_view;
};

} // namespace tarvik
