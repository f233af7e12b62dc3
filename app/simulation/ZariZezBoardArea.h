#pragma once

#include "simulation/PressableBoardArea.h"

#include <QPointer>
#include <QRectF>
#include <QTimer>

#include <array>
#include <cstdint>
#include <optional>

class QLabel;
class QSlider;

namespace tarvik {

class ZariZezBoardView;

/// The ZariZez picture with its live overlays and its hit regions: buttons, encoder,
/// potentiometer, S6, photoresistor and LM35, each with its own help text.
class ZariZezBoardArea : public PressableBoardArea {
    Q_OBJECT

public:
    /// The parts the pointer reaches.
    enum class Part { s1, s2, s3, s4, encoder, pot, s6, ldr, lm35, lcd, display };

    explicit ZariZezBoardArea(ZariZezBoardView& view, QWidget* parent = nullptr);
    ~ZariZezBoardArea() override;

    /// A point in board units, in points.
    static QPointF at(double x, double y);
    /// The part under that point, the clickable ones first.
    std::optional<Part> partAt(QPointF point) const;
    static QRectF target(Part part);
    QString help(Part part) const;
    QString helpAt(QPointF point) const override;

    /// The four digit patterns the display shows now.
    std::array<std::uint8_t, 4> displayPatterns() const;
    /// Whether LED i (0-3) glows, and how strongly.
    std::optional<double> ledGlow(int led) const;
    /// The motor's level while it turns.
    std::optional<double> motorLevel() const;
    bool fanAnimating() const { return m_fan.isActive(); }
    /// The open sensor popover's text and slider.
    QLabel* popoverText() const { return m_popoverText; }
    QSlider* popoverSlider() const { return m_popoverSlider; }
    QWidget* popover() const { return m_popover; }

    void snapshotChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void endPress() override;
    void openPopover(Part part);
    void showPopoverText();
    void paintOverlays(QPainter& painter) const;

    ZariZezBoardView& m_view;
    std::optional<Part> m_pressed;
    double m_pressY = 0;
    QTimer m_fan;
    QPointer<QWidget> m_popover;
    QLabel* m_popoverText = nullptr;
    QSlider* m_popoverSlider = nullptr;
};

} // namespace tarvik
