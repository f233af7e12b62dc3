#pragma once

#include "simulation/PressableBoardArea.h"

#include <QRectF>
#include <QString>

#include <optional>
#include <vector>

namespace tarvik {

class MicrobitBoardView;

/// The drawn micro:bit with its clickable parts laid over it: buttons A and B, the touch logo
/// and the ring pins P0 to P2, each a hit region with its own help text.
class MicrobitBoardArea : public PressableBoardArea {
    Q_OBJECT

public:
    /// One clickable part of the board.
    struct Region {
        QRectF rect;
        std::vector<int> inputs;
        QString help;
        bool round = false;
        /// False for a ring pin that the program drives or a breadboard circuit feeds.
        bool clickable = true;
    };

    explicit MicrobitBoardArea(MicrobitBoardView& view, QWidget* parent = nullptr);

    /// The parts as the latest snapshot shows them: logo, A, B, P0, P1, P2.
    std::vector<Region> regions() const;
    /// The help text of the part under that point; empty over none.
    QString helpAt(QPointF point) const override;

    /// "Tlačítko A = DI0 (klávesa 1)".
    static QString buttonHelp(const QString& name, int input);
    /// The ring pin's help: its lines joined by " · ".
    QString ringHelp(int pin) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void endPress() override;
    void paintButton(QPainter& painter, QPointF centre, const QString& label, bool on) const;
    void paintLogo(QPainter& painter, bool on) const;

    MicrobitBoardView& m_view;
    /// The inputs of the part the pointer pressed, until the press ends.
    std::optional<std::vector<int>> m_pressed;
};

} // namespace tarvik
