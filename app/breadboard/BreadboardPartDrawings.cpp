/*
 * Paints servos, photoresistors, relays and four-pin modules at the points of their holes. Since y
 * grows downward, each body is placed above its pins by subtracting from y; leads come first, then
 * the body, then what lies on it. drawModule also picks a face by kind: the displays read the
 * program's snapshot, the sonar the part's own distance. The routines leave the painter's pen and
 * brush changed, so the caller has to save and restore it.
 */
#include "breadboard/BreadboardPartDrawings.h"

#include "breadboard/BreadboardDrawing.h"
#include "breadboard/PlacedComponent.h"
#include "breadboard/SystemColors.h"
#include "simulator/NumberText.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <numbers>

namespace tarvik {

using namespace BreadboardDrawing;

namespace {

QPainterPath rounded(const QRectF& rect, double radius) {
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

/// Blue when selected, else the routine's own pen.
void outline(QPainter& painter, const QPainterPath& path, bool selected, const QColor& color,
             double width) {
    painter.strokePath(path, selected ? QPen(systemColor(SystemColor::blue), 1.8)
                                      : QPen(color, width));
}

QColor black(double opacity) {
    return QColor::fromRgbF(0, 0, 0, float(opacity));
}

void straight(QPainter& painter, QPointF from, QPointF to, const QColor& color) {
    painter.setPen(QPen(color, 1.5));
    painter.drawLine(from, to);
}

/// A whole number cut toward zero, as text; never a cast, so huge values stay safe.
QString whole(double value) {
    // Truncation leaves no digits to round: 87.9 reads 87 and -3.7 reads -3.
    return QString::fromStdString(NumberText::fixed(std::trunc(value), 0));
}

} // namespace

void drawServo(QPainter& painter, std::optional<double> angle, bool selected,
               const std::array<QPointF, 3>& pins) {
    // The middle pin anchors the whole drawing; the outer two only bend their leads.
    const QPointF p2 = pins[1];
    const QRectF box(p2.x() - 26, p2.y() - 58, 52, 30);
    const SystemColor leads[] = {SystemColor::orange, SystemColor::red, SystemColor::brown};
    for (std::size_t k = 0; k < 3; ++k) {
        const QPointF p = pins[k];
        QPainterPath path(p);
        // Each lead rises straight from its pin and curves into the bottom edge, drawn together to
        // 0.3 of its distance: a pin 14 to the right of the middle one meets the body 4.2 from its
        // centre.
        path.quadTo({p.x(), box.bottom() + 8},
                    {box.center().x() + 0.3 * (p.x() - p2.x()), box.bottom()});
        painter.strokePath(path, QPen(systemColor(leads[k]), 1.8));
    }
    const QPainterPath body = rounded(box, 4);
    painter.fillPath(body, QColor::fromRgbF(0.13f, 0.36f, 0.75f));
    outline(painter, body, selected, black(0.35), 1);
    const QPointF hub(box.left() + 16, box.center().y());
    // The offset is subtracted from the hub, so 0° points left, 90° up and 180° right. Without an
    // angle the horn takes the 90° position, and only the dash in the label tells the two apart.
    const double theta = angle ? *angle * std::numbers::pi / 180 : std::numbers::pi / 2;
    painter.setPen(QPen(Qt::white, 5, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(hub, hub - QPointF(20 * std::cos(theta), 20 * std::sin(theta)));
    painter.setPen(Qt::NoPen);
    painter.setBrush(whiteLevel(0.92));
    painter.drawEllipse(hub, 5.0, 5.0);
    anchoredText(painter, angle ? whole(*angle) + QStringLiteral("°") : QStringLiteral("–"),
                 {box.right() - 12, box.center().y()}, surfaceFont(8, QFont::Bold, true),
                 Qt::white);
}

void drawPhotoresistor(QPainter& painter, bool selected, const std::array<QPointF, 2>& pins,
                       double lux) {
    // The disc hangs 12 above the midpoint of the two pins, and the leads end inside it, where the
    // fill covers their tips.
    const QPointF m = (pins[0] + pins[1]) / 2;
    const QPointF c(m.x(), m.y() - 12);
    straight(painter, pins[0], c + QPointF(-3, 5), whiteLevel(0.65));
    straight(painter, pins[1], c + QPointF(3, 5), whiteLevel(0.65));
    QPainterPath disc;
    disc.addEllipse(c, 8, 8);
    painter.fillPath(disc, QColor::fromRgbF(0.95f, 0.85f, 0.6f));
    QPainterPath track(c + QPointF(-5, -3));
    // The zigzag stays within 5 across and 3 up or down of the centre, about 5.8 at its corners,
    // so it does not leave the disc of radius 8.
    for (const QPointF step : {QPointF(-5, 3), QPointF(-2.5, -3), QPointF(0, 3), QPointF(2.5, -3),
                               QPointF(5, 3)}) {
        track.lineTo(c + step);
    }
    painter.strokePath(track, QPen(QColor::fromRgbF(0.75f, 0.3f, 0.1f), 1.2));
    outline(painter, disc, selected, whiteLevel(0.5), 0.8);
    anchoredText(painter, whole(lux) + QStringLiteral(" lx"), {c.x(), c.y() - 12},
                 surfaceFont(6, QFont::Normal), systemColor(SystemColor::orange));
}

void drawRelay(QPainter& painter, bool switched, bool selected,
               const std::array<QPointF, 3>& pins) {
    const QPointF p2 = pins[1];
    for (const QPointF p : pins) {
        // The legs stop 8 above the middle pin, exactly at the lower edge of the board drawn next
        // (-46 + 38 = -8).
        straight(painter, p, {p.x(), p2.y() - 8}, whiteLevel(0.7));
    }
    const QPainterPath board = rounded(QRectF(p2.x() - 22, p2.y() - 46, 44, 38), 3);
    painter.fillPath(board, QColor::fromRgbF(0.1f, 0.3f, 0.7f));
    outline(painter, board, selected, black(0.4), 0.7);
    painter.fillPath(rounded(QRectF(p2.x() - 16, p2.y() - 42, 26, 22), 2),
                     QColor::fromRgbF(0.2f, 0.45f, 0.95f));
    QPainterPath indicator;
    indicator.addEllipse(QRectF(p2.x() + 13, p2.y() - 40, 5, 5));
    painter.fillPath(indicator, switched ? systemColor(SystemColor::red) : whiteLevel(0.3));
    centredText(painter, switched ? QStringLiteral("SEPNUTO") : QStringLiteral("relé"),
                {p2.x() - 3, p2.y() - 31}, 5, Qt::white);
    const QString labels[] = {QStringLiteral("IN"), QStringLiteral("VCC"), QStringLiteral("GND")};
    for (std::size_t k = 0; k < 3; ++k) {
        // Each label takes its x from its own pin but its y from the middle one, which keeps the
        // three in a row inside the board.
        centredText(painter, labels[k], {pins[k].x(), p2.y() - 13}, 4.5, Qt::white);
    }
}

namespace {

struct ModuleBox {
    // Offset of the box's top left corner from the middle of the pin row, not from the first pin.
    double dx;
    double dy;
    double width;
    double height;
    QColor color;
};

ModuleBox moduleBox(ComponentKind kind) {
    // In each entry dx is minus half the width, which centres the box, and dy plus height is -8,
    // where drawModule ends the legs: -34 + 26 for the first. A new entry has to keep both. The
    // default entry serves the OLED module.
    switch (kind) {
    case ComponentKind::hcsr04: return {-34, -34, 68, 26, QColor::fromRgbF(0.1f, 0.3f, 0.7f)};
    case ComponentKind::lcdModule: return {-64, -56, 128, 48, QColor::fromRgbF(0.1f, 0.45f, 0.2f)};
    case ComponentKind::tm1637Module:
        return {-36, -32, 72, 24, QColor::fromRgbF(0.1f, 0.2f, 0.45f)};
    default: return {-30, -62, 60, 54, QColor::fromRgbF(0.1f, 0.45f, 0.2f)};
    }
}

void oledFace(QPainter& painter, const QRectF& box, bool on, const VirtualBoard::Snapshot& shot) {
    // The screen is twice as wide as high: a box 60 wide leaves 52 by 26.
    const QRectF screen(box.left() + 4, box.top() + 4, box.width() - 8, (box.width() - 8) / 2);
    const bool content = on && shot.oled.has_value();
    // A screen that is off, or has no content, stays black even if the snapshot says inverted.
    painter.fillRect(screen, content && shot.oled->inverted ? Qt::white : Qt::black);
    if (!content) {
        return;
    }
    const QColor ink = shot.oled->inverted ? QColor(Qt::black)
                                           : QColor::fromRgbF(0.6f, 0.85f, 1.0f);
    // Scales the program's coordinates, 128 across, to the screen: 52 / 128 is about 0.41, so x =
    // 64 lands 26 from the left edge.
    const double s = screen.width() / 128;
    for (const auto& bar : shot.oled->bars) {
        const QRectF frame(screen.left() + bar.x * s, screen.top() + bar.y * s, bar.w * s,
                           bar.h * s);
        painter.setPen(QPen(ink, 0.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(frame);
        // The frame is drawn whole and fill is the share of its width that is painted: 0.5 covers
        // the left half.
        painter.fillRect(QRectF(frame.topLeft(), QSizeF(frame.width() * bar.fill, frame.height())),
                         ink);
    }
    for (const auto& text : shot.oled->texts) {
        // Text of size 1 is 8 units high, here 3.25; the lower limit of 3 keeps smaller text from
        // vanishing. Its coordinates give the top left corner, as for the bars.
        anchoredText(painter, QString::fromStdString(text.text),
                     {screen.left() + text.x * s, screen.top() + text.y * s},
                     surfaceFont(std::max(3.0, text.size * 8 * s), QFont::Normal, true), ink,
                     Qt::AlignLeft | Qt::AlignTop);
    }
}

void lcdFace(QPainter& painter, const QRectF& box, bool on, const VirtualBoard::Snapshot& shot) {
    const QRectF screen(box.left() + 6, box.top() + 5, box.width() - 12, 30);
    // The backlight needs both power and the program's light setting, and it shows even when there
    // is no text yet.
    painter.fillPath(rounded(screen, 2), on && shot.lcdLight
                                             ? QColor::fromRgbF(0.55f, 0.8f, 0.2f)
                                             : QColor::fromRgbF(0.25f, 0.35f, 0.15f));
    if (!on || !shot.lcd) {
        return;
    }
    const QFont font = surfaceFont(9, QFont::DemiBold, true);
    // At most two rows of 16 characters are drawn, centred 8 and 21 below the top of the screen,
    // which is 30 high; further rows are ignored.
    for (std::size_t i = 0; i < std::min<std::size_t>(2, shot.lcd->size()); ++i) {
        anchoredText(painter, QString::fromStdString((*shot.lcd)[i]).left(16),
                     {screen.left() + 2, screen.top() + 8 + 13.0 * double(i)}, font, Qt::black,
                     Qt::AlignLeft | Qt::AlignVCenter);
    }
}

void sonarFace(QPainter& painter, const QRectF& box, const PlacedComponent& part) {
    // The two rings span -26 to -8 and 8 to 26, symmetrical about the middle of the box.
    for (const double dx : {-26.0, 8.0}) {
        const QRectF outer(box.center().x() + dx, box.top() + 2, 18, 18);
        QPainterPath ring;
        ring.addEllipse(outer);
        painter.fillPath(ring, whiteLevel(0.8));
        QPainterPath inner;
        inner.addEllipse(outer.adjusted(4, 4, -4, -4));
        painter.fillPath(inner, whiteLevel(0.35));
    }
    // A part without a distance of its own reads 100 cm.
    anchoredText(painter, whole(part.distance.value_or(100)) + QStringLiteral(" cm"),
                 {box.center().x(), box.top() - 5}, surfaceFont(6, QFont::Bold, true),
                 systemColor(SystemColor::yellow));
}

void segmentFace(QPainter& painter, const QRectF& box, bool on,
                 const VirtualBoard::Snapshot& shot) {
    const QRectF window(box.left() + 5, box.top() + 3, box.width() - 10, 14);
    painter.fillPath(rounded(window, 1), Qt::black);
    QString text;
    // Only the display that comes first in the order is shown, so several modules on one board
    // show the same text. An order entry without a text counts as blank.
    if (on && !shot.segmentOrder.empty() && !shot.segments.empty()) {
        const auto found = shot.segments.find(shot.segmentOrder.front());
        if (found != shot.segments.end()) {
            text = QString::fromStdString(found->second);
        }
    }
    // A display that is off, absent or empty shows all its segments faintly, at 0.15 opacity,
    // instead of an empty window.
    const bool blank = text.isEmpty();
    anchoredText(painter, blank ? QStringLiteral("8.8.8.8.") : text,
                 {box.right() - 3, window.center().y()}, surfaceFont(10, QFont::Bold, true),
                 systemColor(SystemColor::red, blank ? 0.15 : 1.0),
                 Qt::AlignRight | Qt::AlignVCenter);
}

} // namespace

void drawModule(QPainter& painter, const PlacedComponent& component, bool displayOn,
                bool selected, const VirtualBoard::Snapshot& snapshot) {
    const auto holes = component.holes();
    // The code below indexes four points, so any other number of holes draws nothing.
    if (holes.size() != 4) {
        return;
    }
    std::array<QPointF, 4> points;
    for (std::size_t i = 0; i < 4; ++i) {
        points[i] = holePoint(holes[i]);
    }
    const double y0 = points[0].y();
    for (const QPointF p : points) {
        straight(painter, p, {p.x(), y0 - 8}, whiteLevel(0.7));
    }
    const ModuleBox spec = moduleBox(component.kind);
    // Centred between the first and the last pin, while the height follows the first pin's row.
    const QRectF box((points[0].x() + points[3].x()) / 2 + spec.dx, y0 + spec.dy, spec.width,
                     spec.height);
    const QPainterPath body = rounded(box, 3);
    painter.fillPath(body, spec.color);
    outline(painter, body, selected, black(0.4), 0.7);
    const auto labels = modulePinLabels(component.kind);
    // The smaller of the two counts guards against a kind with fewer than four labels.
    for (std::size_t i = 0; i < std::min<std::size_t>(4, labels.size()); ++i) {
        centredText(painter, QString::fromStdString(labels[i]), {points[i].x(), box.bottom() - 3},
                    4.5, Qt::white);
    }
    switch (component.kind) {
    case ComponentKind::oledModule: oledFace(painter, box, displayOn, snapshot); break;
    case ComponentKind::lcdModule: lcdFace(painter, box, displayOn, snapshot); break;
    case ComponentKind::hcsr04: sonarFace(painter, box, component); break;
    case ComponentKind::tm1637Module: segmentFace(painter, box, displayOn, snapshot); break;
    default: break;
    }
}

} // namespace tarvik
