/*
 * Paints a micro:bit in two layers. The parts that stay the same come from an image drawn once per
 * size and pixel ratio, and the rings, badges, indicators and LEDs are painted over it from the
 * object's fields. Both layers use the same fixed coordinates, with the edge connector measured up
 * from the bottom, so moving a part in one layer may need the same move in the other.
 */
#include "simulation/MicrobitArtwork.h"

#include "shell/EditorColors.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>

namespace tarvik {

namespace {

QColor rgb(double r, double g, double b, double alpha = 1) {
    return QColor::fromRgbF(float(r), float(g), float(b), float(alpha));
}

QColor white(double alpha) {
    return rgb(1, 1, 1, alpha);
}

QFont artFont(double size, QFont::Weight weight, bool monospaced = false) {
    QFont font;
    if (monospaced) {
        font.setStyleHint(QFont::Monospace);
        font.setFamily(QStringLiteral("monospace"));
    }
    // Sized in pixels, so the text keeps its proportion to the artwork whatever the screen's DPI.
    // Sizes are rounded, 8.5 to 9, and kept at 1 or more because Qt accepts no pixel size of 0.
    font.setPixelSize(std::max(1, int(std::lround(size))));
    font.setWeight(weight);
    return font;
}

void centredText(QPainter& p, QPointF centre, const QString& text, const QFont& font,
                 const QColor& colour) {
    p.setFont(font);
    p.setPen(colour);
    const QRectF box(centre.x() - 40, centre.y() - 10, 80, 20);
    p.drawText(box, Qt::AlignCenter, text);
}

void fillEllipse(QPainter& p, const QRectF& rect, const QColor& colour) {
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawEllipse(rect);
}

} // namespace

// Goes clockwise from the end of the top left corner, with a radius for each corner. arcTo()
// counts angles counter-clockwise from three o'clock, hence the sweeps of -90, and takes the box
// of the full circle, hence the doubled radii.
QPainterPath roundedRect(const QRectF& r, double tl, double tr, double br, double bl) {
    QPainterPath path;
    path.moveTo(r.left() + tl, r.top());
    path.lineTo(r.right() - tr, r.top());
    path.arcTo(QRectF(r.right() - 2 * tr, r.top(), 2 * tr, 2 * tr), 90, -90);
    path.lineTo(r.right(), r.bottom() - br);
    path.arcTo(QRectF(r.right() - 2 * br, r.bottom() - 2 * br, 2 * br, 2 * br), 0, -90);
    path.lineTo(r.left() + bl, r.bottom());
    path.arcTo(QRectF(r.left(), r.bottom() - 2 * bl, 2 * bl, 2 * bl), 270, -90);
    path.lineTo(r.left(), r.top() + tl);
    path.arcTo(QRectF(r.left(), r.top(), 2 * tl, 2 * tl), 180, -90);
    path.closeSubpath();
    return path;
}

QColor MicrobitArtwork::boardColor() {
    return rgb(0.085, 0.085, 0.085);
}
QColor MicrobitArtwork::gold() {
    return rgb(0.85, 0.68, 0.22);
}
QColor MicrobitArtwork::darkGold() {
    return rgb(0.62, 0.48, 0.14);
}

// Expects `b` from 0 to 1 and blends from a dark red to a bright one: 0.5 gives 0.675, 0.15, 0.12.
// Red reaches exactly 1 at full brightness, so a larger `b` would leave the range of fromRgbF().
QColor MicrobitArtwork::ledBody(double b) {
    return rgb(0.35 + 0.65 * b, 0.08 + 0.14 * b, 0.08 + 0.08 * b);
}

namespace {

/// Everything of the board that no snapshot changes: the board, its stripes and connector, the
/// pads and their labels, the microphone hole, the arrow marks and the outline.
void paintStill(QPainter& p, QSizeF area) {
    const double w = area.width();
    const double h = area.height();
    p.setRenderHint(QPainter::Antialiasing);
    const QPainterPath outline = roundedRect(QRectF(2, 2, w - 4, h - 4), 20, 20, 8, 8);
    p.fillPath(outline, MicrobitArtwork::boardColor());
    p.save();
    // The stripes start left of the board and end on its top edge with round caps; the clip cuts
    // off what sticks out.
    p.setClipPath(outline);
    struct Stripe {
        QPointF from, to;
        double width;
        QColor colour;
    };
    const Stripe stripes[] = {{{-10, 56}, {46, 0}, 18, rgb(1, 0.18, 0.3)},
                              {{16, 48}, {64, 0}, 14, rgb(1, 0.82, 0)},
                              {{38, 36}, {74, 0}, 11, rgb(0, 0.83, 0.42)},
                              {{56, 26}, {82, 0}, 9, rgb(0, 0.71, 1)}};
    for (const Stripe& s : stripes) {
        p.setPen(QPen(s.colour, s.width, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(s.from, s.to);
    }
    p.fillRect(QRectF(0, h - 54, w, 54), white(0.12));
    // Spreads 25 contacts between margins of 14 on both sides: a width of 328 gives a step of 12.
    const double step = (w - 28) / 25;
    p.setPen(Qt::NoPen);
    p.setBrush(MicrobitArtwork::darkGold());
    const auto& pads = MicrobitArtwork::padCenters;
    for (int i = 0; i < 25; ++i) {
        const double x = 14 + i * step;
        // x + 4 is about the middle of a contact. One closer than 21 to a pad's centre is left
        // out, as the pad reaches 19 to each side: for a pad at 100, contacts starting between 75
        // and 117 are dropped.
        const bool nearPad = std::any_of(pads.begin(), pads.end(),
                                         [x](double c) { return std::abs(x + 4 - c) < 21; });
        if (!nearPad) {
            p.drawRoundedRect(QRectF(x, h - 38, 6.5, 38), 1.5, 1.5);
        }
    }
    // Matched to padCenters by index, so the two must keep the same order and there must be a
    // label for each pad.
    static const char* const labels[] = {"0", "1", "2", "3V", "GND"};
    for (std::size_t k = 0; k < pads.size(); ++k) {
        const double x = pads[k];
        p.fillPath(roundedRect(QRectF(x - 19, h - 52, 38, 52), 19, 19, 3, 3),
                   MicrobitArtwork::gold());
        fillEllipse(p, QRectF(x - 5, h - 5, 10, 8), white(0.16));
        p.setPen(QPen(MicrobitArtwork::darkGold(), 1.2));
        p.setBrush(white(0.13));
        p.drawEllipse(QRectF(x - 9, h - 41, 18, 18));
        centredText(p, {x, h - 63}, QString::fromLatin1(labels[k]), artFont(11, QFont::Black),
                    Qt::white);
    }
    // Ends the clip before the outline is drawn, which would otherwise lose the outer half of its
    // line.
    p.restore();
    fillEllipse(p, QRectF(264, 30, 8, 8), white(0.22));
    p.setPen(QPen(rgb(0.85, 0.68, 0.22, 0.7), 1));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(262, 28, 12, 12));
    centredText(p, {274, 46}, QStringLiteral("MIC"), artFont(8, QFont::Bold),
                MicrobitArtwork::gold());
    p.setPen(Qt::NoPen);
    p.setBrush(white(0.65));
    p.drawPolygon(QPolygonF({{74, 126}, {82, 132}, {74, 138}}));
    p.drawPolygon(QPolygonF({{270, 126}, {262, 132}, {270, 138}}));
    p.setPen(QPen(white(0.14), 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(outline);
}

/// The still part at that size and pixel ratio, drawn once and then kept: the board is
/// redrawn with every snapshot, and only its lights change.
const QImage& stillLayer(QSizeF area, double ratio) {
    // Entries are kept until the program ends and shared by all boards. The returned reference
    // points into the hash, where a later insertion may move it, so it is meant for immediate use.
    static QHash<QString, QImage> drawn;
    const QString key = QStringLiteral("%1x%2@%3").arg(area.width()).arg(area.height()).arg(ratio);
    auto found = drawn.find(key);
    if (found == drawn.end()) {
        QImage image((area * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
        // Lets paintStill() work in the board's own units: an area of 300 x 250 at ratio 2 is
        // drawn in those units onto 600 x 500 pixels.
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        {
            // The inner block ends the painter before the image is copied into the cache.
            QPainter painter(&image);
            paintStill(painter, area);
        }
        found = drawn.insert(key, image);
    }
    return *found;
}

/// A lit LED's glow at full brightness, kept per pixel ratio: a dimmer LED draws it fainter.
const QImage& glowSprite(double ratio) {
    static QHash<double, QImage> drawn;
    auto found = drawn.find(ratio);
    if (found == drawn.end()) {
        // The sprite is 26 x 30 with the LED in its middle at 13, 15; paint() subtracts the same
        // 13 and 15 to place it.
        QImage image((QSizeF(26, 30) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            const QPointF centre(13, 15);
            QRadialGradient halo(centre, 15);
            QColor inner = EditorColors::matrixLed();
            inner.setAlphaF(0.55f);
            QColor outer = inner;
            outer.setAlphaF(0);
            // Holds the full glow for the first unit of the radius of 15, then fades to nothing at
            // its edge.
            halo.setColorAt(1.0 / 15, inner);
            halo.setColorAt(1, outer);
            painter.setPen(Qt::NoPen);
            painter.setBrush(halo);
            painter.drawEllipse(QRectF(0, 0, 26, 30));
        }
        found = drawn.insert(ratio, image);
    }
    return *found;
}

} // namespace

void MicrobitArtwork::paint(QPainter& p, QSizeF area) const {
    const double h = area.height();
    p.save();
    // The pixel ratio picks the cached images, so they are not stretched on a dense screen;
    // without a device it falls back to 1.
    const double ratio = p.device() != nullptr ? p.device()->devicePixelRatioF() : 1.0;
    p.drawImage(QPointF(0, 0), stillLayer(area, ratio));
    p.setRenderHint(QPainter::Antialiasing);

    // Only the first three pads, labelled 0, 1 and 2, have rings and badges.
    for (std::size_t k = 0; k < 3; ++k) {
        const double x = padCenters[k];
        const QRectF ring(x - 13, h - 45, 26, 26);
        p.setBrush(Qt::NoBrush);
        // A driven output wins over an input. With no output level, or a level of 0, a true input
        // state shows the green ring.
        if (ringOutLevels[k] && *ringOutLevels[k] > 0) {
            p.setPen(QPen(rgb(1, 0, 0, ringOpacity(*ringOutLevels[k])), 3));
            p.drawEllipse(ring);
        } else if (ringInStates[k].value_or(false)) {
            p.setPen(QPen(rgb(0.2, 0.78, 0.35), 2.5));
            p.drawEllipse(ring);
        }
        // Independent of the rings, so a pad can show its number together with either ring.
        if (ringAnalog[k]) {
            p.setPen(Qt::NoPen);
            p.setBrush(rgb(0, 0, 0, 0.75));
            const QRectF badge(x - 15, h - 20, 30, 12);
            p.drawRoundedRect(badge, 3, 3);
            p.setFont(artFont(8.5, QFont::Bold, true));
            p.setPen(Qt::white);
            p.drawText(badge, Qt::AlignCenter, QString::number(*ringAnalog[k]));
        }
    }

    if (micActive) {
        fillEllipse(p, QRectF(275, 25, 18, 18), rgb(1, 0, 0, 0.4));
        fillEllipse(p, QRectF(280, 30, 8, 8), EditorColors::matrixLed());
    } else {
        fillEllipse(p, QRectF(280, 30, 8, 8), white(0.22));
    }
    if (speakerActive) {
        centredText(p, {318, 34}, QStringLiteral("♪"), artFont(13, QFont::Bold), rgb(1, 0.58, 0));
    }

    const QImage& glow = glowSprite(ratio);
    for (int r = 0; r < 5; ++r) {
        for (int c = 0; c < 5; ++c) {
            // The matrix is stored row by row: row 2, column 3 is entry 13, drawn at 201, 128.
            // Entries beyond the end of a short matrix count as dark.
            const std::size_t index = std::size_t(5 * r + c);
            const double b = index < matrix.size() ? matrix[index] / 255.0 : 0;
            const QPointF centre(114 + 29 * c, 70 + 29 * r);
            const QRectF body(centre.x() - 4.5, centre.y() - 7, 9, 14);
            QColor fill = white(0.25);
            // Of 255 steps, 2 gives 0.008 and stays dark, while 3 gives 0.012 and lights up.
            if (b > 0.01) {
                p.setOpacity(b);
                p.drawImage(QPointF(centre.x() - 13, centre.y() - 15), glow);
                // The opacity dims only the glow. The LED's body shows its brightness through
                // ledBody() and has to be drawn opaque.
                p.setOpacity(1);
                fill = ledBody(b);
            }
            p.setPen(QPen(rgb(0, 0, 0, 0.45), 0.7));
            p.setBrush(fill);
            p.drawRoundedRect(body, 2.2, 2.2);
        }
    }
    p.restore();
}

} // namespace tarvik
