#pragma once

#include <QColor>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace tarvik {

class MicrobitBoardView;

/// A capsule that presses a group of the micro:bit's digital inputs while it is held: the A + B
/// button and the edge-pin chips. It asks for its look again on every redraw.
class GroupPressChip : public QWidget {
    Q_OBJECT

public:
    struct Look {
        QString text;
        QColor ink;
        QColor fill;
        /// None: the chip ignores the pointer.
        std::optional<std::vector<int>> inputs;
        QString help;
        QFont font;
    };

    GroupPressChip(MicrobitBoardView& view, std::function<Look()> look, QWidget* parent = nullptr);

    Look look() const { return m_look(); }
    /// Takes a new look: its size and help follow.
    void refresh();
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void endPress();

    MicrobitBoardView& m_view;
    std::function<Look()> m_look;
    std::optional<std::vector<int>> m_pressed;
};

} // namespace tarvik
