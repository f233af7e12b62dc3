/*
 * Paints the unchanging picture of the circuit board and keeps finished copies of it. Drawing runs
 * back to front in board units: the blue board first, then modules, switch banks, breadboard,
 * knobs and sensors, and last the labels, so that text lies on top. One scale set at the start
 * turns those units into the requested width, which is why the numbers below are plain board
 * positions. The cached entry point renders through the same drawing code into a pixmap and hands
 * that pixmap back on later requests for the same size and ratio.
 */
#include "simulation/ZariZezArtwork.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace tarvik {

namespace {

QColor rgb(double r, double g, double b) {
    return QColor::fromRgbF(float(r), float(g), float(b));
}
QColor white(double level) {
    return rgb(level, level, level);
}
QColor whiteAt(double alpha) {
    return QColor::fromRgbF(1, 1, 1, float(alpha));
}

void box(QPainter& p, const QRectF& rect, double corner, const QColor& fill) {
    // Drops the outline left by earlier drawing; the board's 4-unit pen would otherwise widen the
    // shape beyond its rectangle.
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(rect, corner, corner);
}

void oval(QPainter& p, const QRectF& rect, const QColor& fill) {
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawEllipse(rect);
}

struct Label {
    const char* text;
    QPointF centre;
    double size;
    QColor colour;
};

void label(QPainter& p, const Label& l) {
    QFont font;
    // Sizes are in board units: a pixel size keeps them independent of the screen's dots.
    font.setPixelSize(std::max(1, int(std::lround(l.size))));
    font.setWeight(QFont::DemiBold);
    p.setFont(font);
    p.setPen(l.colour);
    // The rectangle is only an anchor: centring inside it puts the middle of the text on the given
    // point without measuring the text first.
    p.drawText(QRectF(l.centre.x() - 200, l.centre.y() - 20, 400, 40), Qt::AlignCenter,
               QString::fromUtf8(l.text));
}

} // namespace

// Levers repeat every 11.5 units along the longer side, with 6 units set aside for the ends. A 43
// x 117 bank gives 111 / 11.5 = 9.65, so 9 levers; a 41 x 43 bank gives 37 / 11.5 = 3.2, so 3. A
// bank too short for one lever still gets one.
int ZariZezArtwork::leverCount(QSizeF bank) {
    const double longer = std::max(bank.width(), bank.height());
    return std::max(1, int((longer - 6) / 11.5));
}

// Rectangles are in the same coordinates as the bank, running down a tall bank and across a wide
// or square one. The first lever starts 4 units in and each is 7 long, so in a 43 x 117 bank the
// ninth spans 96 to 103 units from the top.
std::vector<QRectF> ZariZezArtwork::levers(const QRectF& bank) {
    std::vector<QRectF> list;
    const double w = bank.width();
    const double h = bank.height();
    for (int k = 0; k < leverCount(bank.size()); ++k) {
        if (h > w) {
            list.emplace_back(bank.x() + 0.45 * w, bank.y() + 4 + 11.5 * k, 0.35 * w, 7);
        } else {
            list.emplace_back(bank.x() + 4 + 11.5 * k, bank.y() + 0.2 * h, 7, 0.35 * h);
        }
    }
    return list;
}

void ZariZezArtwork::draw(QPainter& p, QSizeF size) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // Width alone sets the scale for both directions, so a size of another proportion leaves space
    // or overruns in height instead of distorting the picture. A width of 458.5 gives 0.5.
    const double s = size.width() / units.width();
    p.scale(s, s);

    p.setPen(QPen(rgb(0.06, 0.22, 0.40), 4));
    p.setBrush(rgb(0.11, 0.36, 0.62));
    p.drawRoundedRect(QRectF(4, 4, 909, 550), 22, 22);
    for (const QPointF corner :
         {QPointF(15, 15), QPointF(888, 15), QPointF(15, 529), QPointF(888, 529)}) {
        // The point is the top left of the 14-unit disc, not its centre; the 8-unit hole is inset
        // by 3 on each side to stay concentric.
        oval(p, QRectF(corner, QSizeF(14, 14)), white(0.85));
        oval(p, QRectF(corner + QPointF(3, 3), QSizeF(8, 8)), white(0.4));
    }
    box(p, {36, 71, 319, 106}, 4, rgb(0.12, 0.45, 0.22));
    for (int i = 0; i < 16; ++i) {
        oval(p, QRectF(57.5 + 11.5 * i - 2.5, 75.5 - 2.5, 5, 5), rgb(0.85, 0.70, 0.30));
    }
    box(p, {56, 220, 247, 101}, 3, white(0.2));
    for (const QRectF strip : {QRectF(463, 168, 11, 80), QRectF(463, 258, 11, 70),
                               QRectF(681, 116, 11, 115), QRectF(681, 235, 11, 93)}) {
        box(p, strip, 2, white(0.08));
    }
    box(p, {525, 200, 70, 70}, 4, white(0.12));
    box(p, {488, 6, 60, 46}, 3, white(0.78));
    box(p, {496, 14, 44, 30}, 2, white(0.55));
    box(p, {395, 8, 50, 48}, 4, white(0.1));
    box(p, {672, 56, 18, 18}, 2, white(0.85));
    oval(p, {676, 60, 10, 10}, rgb(0.80, 0.20, 0.20));
    for (const QRectF bank :
         {QRectF(705, 108, 43, 117), QRectF(705, 235, 43, 95), QRectF(399, 254, 48, 75),
          QRectF(261, 348, 41, 43), QRectF(499, 336, 40, 41)}) {
        box(p, bank, 2, rgb(0.85, 0.15, 0.15));
        for (const QRectF& lever : levers(bank)) {
            box(p, lever, 1, Qt::white);
        }
    }
    box(p, {0, 345, 145, 70}, 3, white(0.1));
    box(p, {772, 140, 121, 62}, 3, white(0.12));
    box(p, {790, 233, 112, 99}, 6, white(0.16));
    box(p, {833, 378, 80, 62}, 3, white(0.78));
    box(p, {729, 360, 52, 13}, 2, white(0.08));
    box(p, {780, 40, 88, 90}, 3, rgb(0.20, 0.40, 0.90));
    box(p, {870, 50, 30, 70}, 2, rgb(0.10, 0.55, 0.95));
    for (const double y : {55.0, 78.0, 101.0}) {
        oval(p, {878, y, 14, 14}, white(0.78));
    }
    oval(p, {700, 383, 50, 50}, white(0.08));
    oval(p, {720, 403, 10, 10}, white(0.3));
    box(p, {300, 518, 36, 26}, 2, rgb(0.10, 0.60, 0.30));
    oval(p, {305, 526, 10, 10}, white(0.78));
    oval(p, {321, 526, 10, 10}, white(0.78));
    box(p, {470, 399, 211, 156}, 4, white(0.93));
    for (int c = 0; c < 17; ++c) {
        for (int r = 0; r < 10; ++r) {
            // The rows form two blocks of five with their own spacing: 410 to 456.24, then 491.25
            // to 535.77. The gap between them holds the centre bar drawn after the loop.
            const double y = r < 5 ? 410 + 11.56 * r : 491.25 + 11.13 * (r - 5);
            box(p, {480 + 11.48 * c, y, 5, 5}, 1, white(0.35));
        }
    }
    box(p, {476, 474, 199, 6}, 1, white(0.85));
    // These centres are repeated as ledX and buttonX in ZariZezBoardArea.cpp, where glows and
    // press areas are placed. Change both together, or the overlays slide off the drawn parts.
    constexpr double columns[] = {48, 116, 180, 248};
    constexpr double buttons[] = {49, 117, 180, 248};
    for (const double x : columns) {
        oval(p, {x - 9, 453, 18, 18}, rgb(0.55, 0.08, 0.08));
        oval(p, {x - 6, 456, 6, 6}, whiteAt(0.35));
    }
    for (const double x : buttons) {
        box(p, {x - 14, 504, 28, 28}, 3, white(0.85));
        oval(p, {x - 9, 509, 18, 18}, rgb(0.75, 0.30, 0.30));
    }
    box(p, {376, 485, 44, 44}, 3, white(0.75));
    oval(p, {383, 492, 30, 30}, white(0.92));
    oval(p, {394, 503, 8, 8}, white(0.6));
    box(p, {728, 499, 44, 44}, 3, rgb(0.15, 0.35, 0.75));
    oval(p, {734, 505, 32, 32}, white(0.85));
    oval(p, {824, 503, 18, 18}, rgb(0.95, 0.82, 0.55));
    QPainterPath lm35;
    lm35.moveTo(872, 519);
    lm35.lineTo(888, 519);
    lm35.lineTo(888, 511);
    // Angles start at three o'clock and run anticlockwise, so this goes from the right edge over
    // the top to the left edge; closing the path then adds the left side down to the flat base.
    lm35.arcTo(QRectF(872, 503, 16, 16), 0, 180);
    lm35.closeSubpath();
    p.fillPath(lm35, white(0.1));

    const QColor text = whiteAt(0.8);
    const QColor bright = whiteAt(0.85);
    QColor faint = text;
    faint.setAlphaF(0.8f * 0.75f);
    const Label labels[] = {
        {"LCD 16×2 – I²C 0x20 (D2 SDA, D3 SCL)", {196, 186}, 9, text},
        {"7SEG MAX7219 – D10 DIN, D11 LOAD, D12 CLK (DIP S6)", {180, 332}, 8, text},
        {"ATmega32U4", {560, 235}, 9, bright},
        {"ARDUINO LEONARDO", {578, 300}, 10, text},
        {"S6", {282, 400}, 8, text},
        {"nRF24L01", {72, 380}, 9, bright},
        {"ESP8266", {832, 171}, 9, bright},
        {"XBee", {846, 282}, 11, bright},
        {"microSD", {873, 409}, 9, QColor::fromRgbF(0, 0, 0, 0.7f)},
        {"BT", {755, 386}, 8, text},
        {"RELÉ", {824, 80}, 11, bright},
        {"A4", {824, 96}, 9, bright},
        {"BZUČÁK A1", {725, 446}, 8, text},
        {"MOTOR D5", {318, 508}, 8, text},
        {"ENKODÉR D6/D7", {398, 474}, 8, text},
        {"POT A0", {750, 488}, 8, text},
        {"LDR A2", {833, 534}, 8, text},
        {"LM35 A3", {880, 534}, 8, text},
    };
    for (const Label& l : labels) {
        label(p, l);
    }
    static const char* const leds[] = {"L1", "L2", "L3", "L4"};
    static const char* const ledPins[] = {"D13", "D12", "D11", "D10"};
    static const char* const keys[] = {"S1 D9", "S2 D8", "S3 A5", "S4 A5"};
    for (int i = 0; i < 4; ++i) {
        label(p, {leds[i], {columns[i], 482}, 9, text});
        label(p, {ledPins[i], {columns[i], 492}, 7, faint});
        label(p, {keys[i], {buttons[i], 545}, 8, text});
    }
    p.restore();
}

// Entries are never dropped, so each new size or ratio costs one pixmap until the program ends.
// The table has no lock; call this from the GUI thread, where pixmaps belong.
QPixmap ZariZezArtwork::cached(QSizeF size, double devicePixelRatio) {
    // One picture per size and ratio: the board is still, only its overlays change.
    static QHash<QString, QPixmap> drawn;
    const QString key =
        QStringLiteral("%1x%2@%3").arg(size.width()).arg(size.height()).arg(devicePixelRatio);
    if (const auto found = drawn.constFind(key); found != drawn.constEnd()) {
        return *found;
    }
    // The pixmap is allocated in device pixels, twice the size per side at ratio 2. Setting the
    // ratio on it lets the drawing go on in logical units.
    QPixmap pixmap((size * devicePixelRatio).toSize());
    pixmap.setDevicePixelRatio(devicePixelRatio);
    // A new pixmap has undefined content, and the rounded board leaves its corners unpainted.
    pixmap.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixmap is copied into the table.
        QPainter painter(&pixmap);
        draw(painter, size);
    }
    drawn.insert(key, pixmap);
    return pixmap;
}

} // namespace tarvik
