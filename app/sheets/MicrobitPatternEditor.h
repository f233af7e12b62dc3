#pragma once

#include "sheets/ModuleConfigState.h"

#include <QString>
#include <QWidget>

#include <array>
#include <optional>
#include <span>
#include <utility>

namespace tarvik {

/// The 5x5 LED canvas of the pattern editor: paints, and reports positions while a stroke runs.
class MicrobitLedCanvas : public QWidget {
    Q_OBJECT

public:
    static constexpr int side = 126;

    explicit MicrobitLedCanvas(QWidget* parent = nullptr);
    void setLeds(const std::array<bool, 25>& leds);

signals:
    void strokeAt(QPointF point);
    void strokeEnded();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::array<bool, 25> m_leds{};
};

/// Edits a micro:bit 5x5 LED picture bound to a pattern text: painting strokes, built-in
/// icons, clearing and inverting. Every change is written at once in canonical form.
class MicrobitPatternEditor : public QWidget {
    Q_OBJECT

public:
    static constexpr const char* defaultPattern = "01010/11111/11111/01110/00100";
    static constexpr const char* emptyPattern = "00000/00000/00000/00000/00000";

    explicit MicrobitPatternEditor(TextBinding pattern, QWidget* parent = nullptr);

    /// The built-in icons in menu order: Czech name and pattern.
    static std::span<const std::pair<const char*, const char*>> icons();
    /// The picture shown for a pattern text: the default heart for an empty one.
    static std::array<bool, 25> shown(const QString& pattern);
    /// The LED index under a canvas point, none in the right and bottom margins and outside.
    static std::optional<int> ledAt(QPointF point);

    /// A stroke is running: the first LED it touched decides what it paints.
    bool stroking() const { return m_paintValue.has_value(); }
    MicrobitLedCanvas* canvas() const { return m_canvas; }

    /// Paints the LED at the point as a stroke does.
    void paintAt(QPointF point);
    void endStroke();
    void clear();
    void invert();
    void setPattern(const QString& pattern);

signals:
    /// The stroke that was running has ended.
    void strokeFinished();

private:
    void write(const std::array<bool, 25>& leds);

    TextBinding m_pattern;
    MicrobitLedCanvas* m_canvas;
    std::optional<bool> m_paintValue;
    std::optional<int> m_lastPainted;
};

} // namespace tarvik
