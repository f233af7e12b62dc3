#pragma once

#include "canvas/CanvasHooks.h"

#include <QWidget>

#include <functional>

class QKeyEvent;
class QLabel;
class QSlider;
class QToolButton;

namespace tarvik {

/// The small floating panel that sets a variable block's value while a simulation runs: a
/// slider, the value as text and a close button, also worked with the arrow keys. It knows
/// nothing of blocks or the simulator: the owner gives it the value, the range and whether the
/// value is whole, and learns of every change through onChange.
class VarSlider : public QWidget {
    Q_OBJECT

public:
    /// Rounds to the nearest whole number, halves away from zero.
    static double rounded(double value);
    /// The value as the panel shows it: whole numbers in decimal, others in the user's locale
    /// with up to two fraction digits.
    static QString valueText(double value, bool integer);

    /// The canvas view's hook: a panel for the slider request.
    static SliderFactory factory();

    /// onChange gets every new value (whole when integer), never the starting one; close asks
    /// the owner to remove the panel.
    VarSlider(double value, double lower, double upper, bool integer,
              std::function<void(double)> onChange, std::function<void()> close,
              QWidget* parent = nullptr);

    double value() const { return m_value; }
    /// Moves the value by that many steps: 1 for a whole number, else a hundredth of the range
    /// but at least 0.01; kept within the range.
    void step(double delta);
    /// Arrow keys step by one, by ten with Shift; true when the key was an arrow.
    bool handleArrowKey(const QKeyEvent& event);

    QSlider* slider() const { return m_slider; }
    QLabel* label() const { return m_label; }
    QToolButton* closeButton() const { return m_closeButton; }

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void setValue(double value);
    void showValue();

    double m_value;
    double m_lower;
    double m_upper;
    bool m_integer;
    std::function<void(double)> m_onChange;
    std::function<void()> m_close;
    QSlider* m_slider;
    QLabel* m_label;
    QToolButton* m_closeButton;
    /// Set while the slider is moved to show the value, so that it reports nothing.
    bool m_showing = false;
};

} // namespace tarvik
