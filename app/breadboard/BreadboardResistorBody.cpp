/*
 * Paints a resistor's body and its four stripes, taking the stripe colours from a fixed table of
 * ten values. The drawing function gets its stripes from the lookup function, so a caller that
 * needs the colours alone sees the same ones. All colours but black follow the current palette, so
 * they are looked up again for each drawing.
 */
#include "breadboard/BreadboardResistorBody.h"

#include "breadboard/SystemColors.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <numbers>

namespace tarvik {

std::array<QColor, 4> resistorBandColors(std::int64_t resistanceIndex) {
    enum Band { brown, black, red, orange, yellow, purple };
    // Each row is two digits and a power of ten in the resistor colour code, at the place of its
    // resistance index. Index 1 is yellow, purple, red: 4, 7 and two zeros, so 4700 ohms.
    static constexpr std::array<std::array<Band, 3>, 10> digits = {{
        {brown, black, red},
        {yellow, purple, red},
        {brown, black, orange},
        {yellow, purple, orange},
        {brown, black, yellow},
        {brown, black, brown},
        {red, red, brown},
        {orange, orange, brown},
        {yellow, purple, brown},
        {red, red, red},
    }};
    const auto colour = [](Band band) {
        switch (band) {
        case brown: return systemColor(SystemColor::brown);
        case black: return QColor(Qt::black);
        case red: return systemColor(SystemColor::red);
        case orange: return systemColor(SystemColor::orange);
        case yellow: return systemColor(SystemColor::yellow);
        case purple: return systemColor(SystemColor::purple);
        }
        return QColor(Qt::black);
    };
    // The size is cast to a signed type so that a negative index compares as negative and falls
    // back to row 0.
    const auto& bands = resistanceIndex >= 0 && resistanceIndex < std::int64_t(digits.size())
                            ? digits[std::size_t(resistanceIndex)]
                            : digits[0];
    // The fourth band is the gold tolerance band.
    return {colour(bands[0]), colour(bands[1]), colour(bands[2]), colour(yellow)};
}

void drawResistorBody(QPainter& painter, QPointF center, double angle, double length,
                      double height, bool selected, std::int64_t resistanceIndex) {
    painter.save();
    // Moving before turning makes the body rotate about its own centre, and everything below is
    // drawn around the origin. QPainter takes degrees, so an angle of pi / 2 becomes 90.
    painter.translate(center);
    painter.rotate(angle * 180 / std::numbers::pi);
    QPainterPath body;
    body.addRoundedRect(QRectF(-length / 2, -height / 2, length, height), 4, 4);
    painter.fillPath(body, QColor::fromRgbF(0.88f, 0.78f, 0.6f));
    if (selected) {
        painter.strokePath(body, QPen(systemColor(SystemColor::blue), 1.5));
    }
    const auto bands = resistorBandColors(resistanceIndex);
    // With a length of 50 the step is 10 and the stripes start at -20, -10, 0 and 10. The length
    // must be more than 10 for them to run from left to right.
    const double step = (length - 10) / 4;
    for (int i = 0; i < 4; ++i) {
        painter.fillRect(QRectF(-length / 2 + 5 + i * step, -height / 2, 2.4, height),
                         bands[std::size_t(i)]);
    }
    painter.restore();
}

} // namespace tarvik
