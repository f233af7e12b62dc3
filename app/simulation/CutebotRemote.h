#pragma once

#include <QWidget>

#include <optional>

namespace tarvik {

/// The car's IR remote: seven rows of three keys; a key counts while it is held.
class CutebotRemote : public QWidget {
    Q_OBJECT

public:
    explicit CutebotRemote(QWidget* parent = nullptr);

    struct Key {
        const char* label;
        int code;
    };
    static const Key keys[7][3];
    static constexpr QSize keySize{30, 16};
    static constexpr int gap = 2;
    /// The key's cell in the widget.
    static QRect cell(int row, int column);

    int pressed() const { return m_pressed; }

signals:
    /// The held key changed; 0 for none.
    void pressedChanged(int code);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void endPress();

    int m_pressed = 0;
    /// The key of the press in progress and where it began.
    std::optional<std::pair<int, QPointF>> m_press;
};

} // namespace tarvik
