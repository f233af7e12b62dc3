#pragma once

#include "simulation/PaintedSection.h"

#include <QImage>

#include <vector>

class QVBoxLayout;

namespace tarvik {

/// One RGB LED strip: its pin and its LEDs in rows of at most ten, each lit in its colour
/// (the low 24 bits of its word) or dark while its word is 0.
class StripRow : public PaintedSection {
    Q_OBJECT

public:
    explicit StripRow(VirtualBoardView& view, QWidget* parent = nullptr);

    void setStrip(const VirtualBoard::Snapshot::Strip& strip);
    void setSnapshot(const VirtualBoard::Snapshot&) override {}
    const VirtualBoard::Snapshot::Strip& strip() const { return m_strip; }

    static constexpr int maxColumns = 10;
    /// The opaque colour of an LED word.
    static QColor ledColor(std::uint32_t word);
    /// Draws an LED dot of 16 points with its top-left corner at `at`.
    static void paintLed(QPainter& painter, QPointF at, std::uint32_t word, QColor outline);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    /// Composes the LEDs into m_leds; the widget then paints one image per frame.
    void drawLeds();

    VirtualBoard::Snapshot::Strip m_strip;
    bool m_shown = false;
    QImage m_leds;
};

/// All strips of the program, one row each.
class StripRows : public BoardSectionContent {
    Q_OBJECT

public:
    explicit StripRows(VirtualBoardView& view, QWidget* parent = nullptr);
    void setSnapshot(const VirtualBoard::Snapshot& snapshot) override;
    const std::vector<StripRow*>& rows() const { return m_rows; }

private:
    QVBoxLayout* m_column;
    std::vector<StripRow*> m_rows;
};

} // namespace tarvik
