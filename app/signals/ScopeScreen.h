#pragma once

#include <QSizeF>
#include <QWidget>

#include <optional>

class QPainter;

namespace tarvik {

class ScopeLogic;

/// The oscilloscope's screen: 10 by 8 divisions of grid, the trigger markers and up to four
/// held-value traces of the window that the panel chose for this drawing.
class ScopeScreen : public QWidget {
    Q_OBJECT

public:
    explicit ScopeScreen(const ScopeLogic& logic, QWidget* parent = nullptr);

    /// The window start to draw, as the panel's latest choice gave it.
    void setStart(std::optional<double> start);
    std::optional<double> start() const { return m_start; }

    /// Draws the screen of that size with its top left corner at the origin. `pixel` is the
    /// width of one device pixel; traces are reduced to at most a few pieces per pixel column,
    /// and a tiny `pixel` draws every sample.
    static void draw(QPainter& painter, QSizeF size, std::optional<double> start,
                     const ScopeLogic& logic, double pixel);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const ScopeLogic& m_logic;
    std::optional<double> m_start;
};

} // namespace tarvik
