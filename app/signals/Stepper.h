#pragma once

#include <QWidget>

class QToolButton;

namespace tarvik {

/// Bare up and down buttons. It shows no value, so it never writes back a value it only
/// shows: the owner changes its value on a step, and only then.
class Stepper : public QWidget {
    Q_OBJECT

public:
    explicit Stepper(QWidget* parent = nullptr);

    /// Which of the two steps the current value allows.
    void setSteps(bool down, bool up);
    QToolButton* downButton() const { return m_down; }
    QToolButton* upButton() const { return m_up; }

signals:
    /// -1 for down, +1 for up.
    void stepped(int direction);

private:
    QToolButton* m_down;
    QToolButton* m_up;
};

} // namespace tarvik
