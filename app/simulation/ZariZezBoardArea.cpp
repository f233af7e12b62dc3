/*
 * Shows the live board as a still picture with overlays and turns the pointer into actions on its
 * parts. The widget reads the view's state and snapshot while painting, and reports presses,
 * drags, hovering and slider moves back to the view, whose stateChanged signal triggers a repaint.
 * One table of part areas serves both hit testing and many of the overlays, so a part reacts where
 * it is drawn. A press on a button, the encoder or the potentiometer stays recorded until release
 * or hiding ends it. A timer keeps repainting while the motor turns.
 */
#include "simulation/ZariZezBoardArea.h"

#include "simulation/BoardPaint.h"
#include "simulation/DisplayText.h"
#include "simulation/SevenSegmentDigit.h"
#include "simulation/ZariZezArtwork.h"
#include "simulation/ZariZezBoardView.h"

#include <QDateTime>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

namespace tarvik {

namespace {

using Part = ZariZezBoardArea::Part;
constexpr double s = ZariZezBoardView::scale;
// Centres in board units, matching the columns drawn by ZariZezArtwork. buttonX and buttonPins are
// indexed by int(Part), which relies on s1 to s4 having the values 0 to 3.
constexpr double ledX[] = {48, 116, 180, 248};
constexpr double buttonX[] = {49, 117, 180, 248};
constexpr double digitX[] = {90, 151, 210, 268};
const char* const buttonPins[] = {"D9", "D8", "A5", "A5"};

// Takes width and height in the units of the centre. Called with a point from at(), the size is in
// widget pixels and needs its own factor s if it is to scale.
QRectF around(QPointF centre, double width, double height) {
    return {centre.x() - width / 2, centre.y() - height / 2, width, height};
}

QColor rgb(double r, double g, double b, double a = 1) {
    return QColor::fromRgbF(float(r), float(g), float(b), float(a));
}

/// A capsule of text centred on a point.
void badge(QPainter& p, QPointF centre, const QString& text, const QFont& font, QColor fill) {
    const QFontMetricsF metrics(font);
    // The extra 8 pixels leave 4 on each side of the text, room for the round ends made by a
    // corner radius of half the height.
    const QRectF box = around(centre, metrics.horizontalAdvance(text) + 8, metrics.height() + 2);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(box, Qt::AlignCenter, text);
}

} // namespace

ZariZezBoardArea::ZariZezBoardArea(ZariZezBoardView& view, QWidget* parent)
    : PressableBoardArea(parent), m_view(view) {
    setFixedSize(QSizeF(ZariZezArtwork::units * s).toSize());
    // Without tracking, moves arrive only while a button is down, and mouseMoveEvent could not
    // report hovering.
    setMouseTracking(true);
    // One frame every 16 ms, about 60 a second; snapshotChanged decides when the timer runs.
    m_fan.setInterval(16);
    connect(&m_fan, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    // The popover text is refreshed here too, so an open popover follows its value while the
    // slider moves.
    connect(&view, &ZariZezBoardView::stateChanged, this, [this] {
        showPopoverText();
        update();
    });
}

ZariZezBoardArea::~ZariZezBoardArea() {
    // An open popover goes first, without telling a view that is going away itself.
    if (m_popover) {
        // Cuts the destroyed handler set in openPopover, which would otherwise call into the view
        // during the delete below.
        disconnect(m_popover, nullptr, this, nullptr);
        delete m_popover;
    }
}

QPointF ZariZezBoardArea::at(double x, double y) {
    return {x * s, y * s};
}

// Area of a part in widget pixels, used for hit testing, overlays and placing the popover.
// Buttons, encoder, potentiometer and sensors scale only their centre and keep a fixed size in
// pixels, while S6, the LCD and the display scale as a whole.
QRectF ZariZezBoardArea::target(Part part) {
    switch (part) {
    case Part::s1:
    case Part::s2:
    case Part::s3:
    case Part::s4:
        return around(at(buttonX[int(part)], 518), 34, 34);
    case Part::encoder:
        return around(at(398, 507), 30, 30);
    case Part::pot:
        return around(at(750, 521), 40, 40);
    case Part::s6:
        return {at(261, 348), QSizeF(41 * s, 43 * s)};
    case Part::ldr:
        return around(at(833, 512), 30, 30);
    case Part::lm35:
        return around(at(880, 511), 30, 30);
    case Part::lcd:
        return around(at(195.5, 125), 297 * s, 76 * s);
    case Part::display:
        return {at(64, 227), QSizeF(231 * s, 87 * s)};
    }
    return {};
}

// The first match in the list wins. Buttons and sensors are tested as discs, so the corners of
// their square areas do not react; the other parts, encoder and potentiometer included, take the
// whole rectangle.
std::optional<Part> ZariZezBoardArea::partAt(QPointF point) const {
    for (const Part part : {Part::s1, Part::s2, Part::s3, Part::s4, Part::encoder, Part::pot,
                            Part::s6, Part::ldr, Part::lm35, Part::lcd, Part::display}) {
        const QRectF rect = target(part);
        // The comparison depends on s1 to s4 being the first values of the enum.
        const bool round = part <= Part::s4 || part == Part::ldr || part == Part::lm35;
        if (round ? QLineF(rect.center(), point).length() <= rect.width() / 2
                  : rect.contains(point)) {
            return part;
        }
    }
    return std::nullopt;
}

// Builds the text anew on each call from the view's state, so values and the S6 position are
// current.
QString ZariZezBoardArea::help(Part part) const {
    const ZariZezViewState& st = m_view.state();
    switch (part) {
    case Part::s1:
    case Part::s2:
    case Part::s3:
    case Part::s4: {
        const int i = int(part);
        // %1 occurs twice and both places get the same number: index 0 reads "Tlačítko S1 (D9 →
        // DI0), klávesa 1".
        return QStringLiteral("Tlačítko S%1 (%2 → DI%3), klávesa %1")
            .arg(i + 1)
            .arg(QLatin1String(buttonPins[i]))
            .arg(i);
    }
    case Part::encoder:
        return QStringLiteral("Enkodér (A = D6, B = D7, tlačítko A5 → DI4): táhni nahoru / "
                              "dolů nebo toč kolečkem myši, klik = stisk");
    case Part::pot:
        return QStringLiteral("Potenciometr (A0 → AI0): %1 – táhni nahoru / dolů nebo toč "
                              "kolečkem myši")
            .arg(int(st.pot * 1023));
    case Part::s6:
        return QStringLiteral("DIP S6: zapnutý = D10–D12 ovládají 4místný displej (L2–L4 "
                              "nesvítí), vypnutý = LED L2–L4");
    case Part::ldr:
        return QStringLiteral("Fotorezistor (A2 → AI2): %1 lx – klikni a nastav osvětlení")
            .arg(int(st.lux));
    case Part::lm35:
        return QStringLiteral("Teploměr LM35 (A3 → AI3): %1 °C – klikni a nastav teplotu")
            .arg(oneDecimalText(st.celsius));
    case Part::lcd:
        return QStringLiteral("LCD 16×2 – I²C 0x20 (MCP23008) na D2/D3: bloky LcdConfig + "
                              "LcdPrint");
    case Part::display:
        return st.sevenSegmentDip
                   ? QStringLiteral("4místný displej MAX7219 (DIN D10, CLK D12, LOAD D11) – "
                                    "blok TM1637")
                   : QStringLiteral("4místný displej je odpojený – zapni DIP přepínač S6");
    }
    return {};
}

QString ZariZezBoardArea::helpAt(QPointF point) const {
    const std::optional<Part> part = partAt(point);
    return part ? help(*part) : QString();
}

// Shows the first display in the snapshot's order, as the board has only one. The result is four
// zero patterns while S6 is off, when the snapshot lists no display, or when the listed one has no
// text stored.
std::array<std::uint8_t, 4> ZariZezBoardArea::displayPatterns() const {
    const VirtualBoard::Snapshot& snap = m_view.snapshot();
    if (!m_view.state().sevenSegmentDip || snap.segmentOrder.empty() || snap.segments.empty()) {
        return {0, 0, 0, 0};
    }
    const auto found = snap.segments.find(snap.segmentOrder.front());
    if (found == snap.segments.end()) {
        return {0, 0, 0, 0};
    }
    return sevenSegmentPatterns(QString::fromStdString(found->second));
}

// S6 hands D10 to D12 to the display, so L2 to L4 (indices 1 to 3) have no level while it is on.
// L1 at index 0 is on D13 and is not affected.
std::optional<double> ZariZezBoardArea::ledGlow(int led) const {
    if (led >= 1 && m_view.state().sevenSegmentDip) {
        return std::nullopt;
    }
    return ZariZezBoardView::outputLevel(m_view.snapshot(), led);
}

// A level of zero or below becomes no value, so callers can test the optional alone to know
// whether the motor turns.
std::optional<double> ZariZezBoardArea::motorLevel() const {
    const std::optional<double> level = ZariZezBoardView::outputLevel(m_view.snapshot(), 6);
    return level && *level > 0 ? level : std::nullopt;
}

// Reads the snapshot through the view, so the view must already hold the new one when this is
// called.
void ZariZezBoardArea::snapshotChanged() {
    // The fan's frames run only while the motor turns.
    if (motorLevel() && isVisible()) {
        m_fan.start();
    } else {
        m_fan.stop();
    }
    update();
}

void ZariZezBoardArea::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), 10, 10);
    // The clip stays in force for the overlays, which therefore cannot paint over the rounded
    // corners either.
    p.setClipPath(clip);
    p.drawPixmap(0, 0, ZariZezArtwork::cached(QSizeF(size()), devicePixelRatioF()));
    paintOverlays(p);
}

// Paints in a fixed order, later parts over earlier ones. Steps that move the origin, rotate or
// change the blending are wrapped in save and restore, because the following parts expect plain
// widget coordinates.
void ZariZezBoardArea::paintOverlays(QPainter& p) const {
    p.setRenderHint(QPainter::Antialiasing);
    const VirtualBoard::Snapshot& snap = m_view.snapshot();
    const ZariZezViewState& st = m_view.state();

    // LCD.
    const bool lit = snap.lcd && snap.lcdLight;
    const QRectF lcd = target(Part::lcd);
    p.setPen(Qt::NoPen);
    p.setBrush(lit ? rgb(0.16, 0.30, 0.95) : rgb(0.08, 0.12, 0.35));
    p.drawRoundedRect(lcd, 2, 2);
    QFont mono = BoardPaint::font(*this, 76 * s * 0.36 * 0.75, true, true);
    // The pixel size replaces the size passed one line above. The text is thus 36 % of the LCD's
    // scaled height, which fits two rows.
    mono.setPixelSize(int(std::lround(76 * s * 0.36)));
    p.setFont(mono);
    p.setPen(rgb(1, 1, 1, snap.lcdLight ? 0.95 : 0.6));
    for (int r = 0; r < 2; ++r) {
        QString line;
        if (snap.lcd && std::size_t(r) < snap.lcd->size()) {
            line = QString::fromStdString((*snap.lcd)[std::size_t(r)]);
        }
        // Pads short lines and, through the last argument, cuts long ones: "Ahoj" gains 12 spaces,
        // and a line of 20 characters keeps its first 16.
        line = line.leftJustified(16, QLatin1Char(' '), true);
        // The two rows share the height left after a 2-pixel gap, which the row offset below adds
        // back.
        const double rowHeight = (lcd.height() - 2) / 2;
        p.drawText(QRectF(lcd.x() + 6, lcd.y() + r * (rowHeight + 2), lcd.width() - 12, rowHeight),
                   Qt::AlignLeft | Qt::AlignVCenter, line);
    }

    // Seven-segment display.
    const QRectF display = target(Part::display);
    p.setPen(Qt::NoPen);
    p.setBrush(rgb(0.12, 0.12, 0.12));
    p.drawRect(display);
    const std::array<std::uint8_t, 4> patterns = displayPatterns();
    const QSizeF digit = QSizeF(SevenSegmentDigit::digitSize) * 1.25 * s;
    for (int i = 0; i < 4; ++i) {
        p.save();
        const QRectF box = around(at(digitX[i], 270.5), digit.width(), digit.height());
        // The digit painter is given a size but no position, so the origin moves to the digit's
        // corner first.
        p.translate(box.topLeft());
        SevenSegmentDigit::paint(p, digit, patterns[std::size_t(i)]);
        p.restore();
    }

    // LED glows, added onto the picture.
    p.save();
    // Adds light to the colours underneath instead of covering them, so the drawn LED stays
    // visible through its glow.
    p.setCompositionMode(QPainter::CompositionMode_Plus);
    for (int i = 0; i < 4; ++i) {
        const std::optional<double> glow = ledGlow(i);
        if (!glow || *glow <= 0) {
            continue;
        }
        const QPointF centre = at(ledX[i], 462);
        // Full colour within 1 pixel of the centre, fading to transparent at 14. The ellipse below
        // has a radius of 15, so its edge falls where the gradient is already clear and does not
        // show.
        QRadialGradient gradient(centre, 14);
        gradient.setColorAt(1.0 / 14, rgb(1, 0.35, 0.3));
        gradient.setColorAt(1, rgb(1, 0, 0, 0));
        // The output level is the opacity, so a dimmed output glows more weakly.
        p.setOpacity(*glow);
        p.setPen(Qt::NoPen);
        p.setBrush(gradient);
        p.drawEllipse(around(centre, 30, 30));
    }
    p.restore();

    // Buttons.
    for (int i = 0; i < 4; ++i) {
        // Either source lights the ring: the input as the snapshot reports it, or the button as
        // the view records it held, which does not wait for a new snapshot.
        const bool down = ZariZezBoardView::inputOn(snap, i) || st.held.contains(i);
        if (down) {
            const QRectF disc = target(Part(i));
            p.setBrush(rgb(1, 1, 1, 0.35));
            p.setPen(QPen(rgb(1, 1, 1, 0.9), 2));
            p.drawEllipse(disc.adjusted(1, 1, -1, -1));
        }
    }

    // Encoder: lit while its button is held, and its pointer.
    const QRectF encoder = target(Part::encoder);
    // Index 4 is the encoder's push button, DI4 in its help text, following buttons 0 to 3.
    if (st.held.contains(4)) {
        p.setPen(Qt::NoPen);
        p.setBrush(rgb(1, 1, 1, 0.35));
        p.drawEllipse(encoder);
    }
    p.save();
    p.translate(encoder.center());
    p.rotate(st.encoderAngle);
    p.setPen(Qt::NoPen);
    p.setBrush(rgb(0.45, 0.45, 0.45));
    // Runs from the centre 10 pixels upwards, so angle 0 points up and positive angles turn
    // clockwise.
    p.drawRect(QRectF(-1.25, -5 - 5, 2.5, 10));
    p.restore();

    // Potentiometer pointer.
    p.save();
    p.translate(target(Part::pot).center());
    // Maps 0 to 1 onto a 270 degree sweep with the middle pointing up: 0 gives -135, 0.5 gives 0
    // and 1 gives 135.
    p.rotate(st.pot * 270 - 135);
    p.setPen(Qt::NoPen);
    p.setBrush(rgb(0, 0, 0, 0.33));
    // The same shape shifted by half a pixel and drawn first, as a shadow under the white pointer.
    p.drawRoundedRect(QRectF(-1.5 + 0.5, -9 - 7 + 0.5, 3, 14), 1.5, 1.5);
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(-1.5, -9 - 7, 3, 14), 1.5, 1.5);
    p.restore();

    // S6.
    const QRectF s6 = target(Part::s6);
    if (st.hovering == QStringLiteral("s6")) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(rgb(1, 1, 1, 0.9), 1.5));
        p.drawRoundedRect(s6, 2, 2);
    }
    QFont small = BoardPaint::font(*this, 7, true);
    const QString onOff = st.sevenSegmentDip ? QStringLiteral("ON") : QStringLiteral("OFF");
    {
        const QFontMetricsF metrics(small);
        const QRectF capsule = around(QPointF(s6.center().x(), s6.bottom() + 9),
                                      metrics.horizontalAdvance(onOff) + 4, metrics.height());
        p.setPen(Qt::NoPen);
        p.setBrush(st.sevenSegmentDip ? rgb(0.2, 0.78, 0.35) : rgb(0, 0, 0, 0.6));
        p.drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
        p.setFont(small);
        p.setPen(Qt::white);
        p.drawText(capsule, Qt::AlignCenter, onOff);
    }

    // Sensors with an open popover.
    for (const auto& [part, name] : {std::pair{Part::ldr, "ldr"}, std::pair{Part::lm35, "lm35"}}) {
        // These names must equal the ones openPopover gives the view.
        if (st.popover == QLatin1String(name)) {
            p.setPen(Qt::NoPen);
            p.setBrush(rgb(1, 1, 1, 0.3));
            p.drawEllipse(target(part));
        }
    }

    // Relay.
    const std::optional<double> relay = ZariZezBoardView::outputLevel(snap, 4);
    const QFont badgeFont = BoardPaint::font(*this, 9, true, true);
    if (relay && *relay > 0) {
        BoardPaint::glow(p, at(757, 97), 4.5, 5, rgb(1, 0, 0, 0.8));
        p.setPen(Qt::NoPen);
        p.setBrush(rgb(1, 0.25, 0.2));
        p.drawEllipse(at(757, 97), 4.5, 4.5);
        badge(p, at(824, 140), QStringLiteral("SEPNUTO"), BoardPaint::font(*this, 9, true),
              rgb(0, 0, 0, 0.65));
    }
    // Buzzer.
    if (m_view.buzzerSounds()) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor::fromRgbF(1, 0.84f, 0, 0.9f), 3));
        p.drawEllipse(around(at(725, 408), 52, 52));
    }
    // Motor.
    const std::optional<double> motor = motorLevel();
    if (motor) {
        // The angle comes from the clock and not from counting frames, so a late frame does not
        // slow the fan. At full level it turns 720 degrees a second, two turns; at 0.5 it makes
        // one.
        const double seconds = QDateTime::currentMSecsSinceEpoch() / 1000.0;
        p.save();
        // The fan sits 52 pixels above the motor's connector, a distance that does not scale.
        // Drawing the symbol at -11, -11 puts the middle of its 22-pixel size on the point of
        // rotation.
        p.translate(at(318, 533) - QPointF(0, 52));
        p.rotate(std::fmod(seconds * 720 * *motor, 360));
        const QPixmap fan = BoardPaint::symbol(QStringLiteral("fanblades.fill"), Qt::white, 22);
        p.drawPixmap(QPointF(-11, -11), fan);
        p.restore();
    }

    // Badges.
    const QColor dark = rgb(0, 0, 0, 0.6);
    badge(p, at(694, 521), QString::number(std::lround(st.pot * 1023)), badgeFont, dark);
    badge(p, at(826, 474), QStringLiteral("%1 lx").arg(int(st.lux)), badgeFont, dark);
    badge(p, at(884, 456), oneDecimalText(st.celsius) + QStringLiteral(" °C"), badgeFont, dark);
    if (motor) {
        badge(p, at(360, 533), QStringLiteral("%1 %").arg(int(*motor * 100)), badgeFont, dark);
    }
}

void ZariZezBoardArea::mousePressEvent(QMouseEvent* event) {
    // A second press is ignored while one is recorded, so each start reported to the view is
    // matched by one end.
    if (event->button() != Qt::LeftButton || m_pressed) {
        return;
    }
    const std::optional<Part> part = partAt(event->position());
    // The LCD and the display only show output, so a click on them does nothing.
    if (!part || *part == Part::lcd || *part == Part::display) {
        return;
    }
    switch (*part) {
    case Part::s1:
    case Part::s2:
    case Part::s3:
    case Part::s4:
        // Recording the part is what lets endPress find it later. S6 and the sensors act at once
        // and record nothing, as they have no release to report.
        m_pressed = part;
        m_view.pressButton(int(*part));
        break;
    case Part::encoder:
        m_pressed = part;
        m_pressY = event->position().y();
        // An offset of 0 tells the view about the press before the pointer has moved.
        m_view.dragEncoder(0);
        break;
    case Part::pot:
        m_pressed = part;
        m_pressY = event->position().y();
        m_view.dragPot(0);
        break;
    case Part::s6:
        m_view.setDip(!m_view.state().sevenSegmentDip);
        break;
    case Part::ldr:
    case Part::lm35:
        openPopover(*part);
        break;
    default:
        break;
    }
}

void ZariZezBoardArea::mouseMoveEvent(QMouseEvent* event) {
    if (m_pressed == Part::pot) {
        // The offset is the whole distance from the press point, not the step since the last move.
        // It is negative when pulling up, because y grows downwards.
        m_view.dragPot(event->position().y() - m_pressY);
        return;
    }
    if (m_pressed == Part::encoder) {
        m_view.dragEncoder(event->position().y() - m_pressY);
        return;
    }
    const std::optional<Part> part = partAt(event->position());
    std::optional<QString> hovering;
    if (part == Part::s6) {
        hovering = QStringLiteral("s6");
    } else if (part == Part::pot) {
        hovering = QStringLiteral("pot");
    } else if (part == Part::encoder) {
        hovering = QStringLiteral("encoder");
    }
    // The view is told only when the hovered part changes, not on each move.
    if (hovering != m_view.state().hovering) {
        m_view.setHovering(hovering);
    }
}

void ZariZezBoardArea::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        endPress();
    }
}

void ZariZezBoardArea::leaveEvent(QEvent* event) {
    // No further move arrives once the pointer is outside, so the hover mark is cleared here.
    if (m_view.state().hovering) {
        m_view.setHovering(std::nullopt);
    }
    QWidget::leaveEvent(event);
}

// Common end of a press for release and hiding; harmless when nothing is pressed.
void ZariZezBoardArea::endPress() {
    if (!m_pressed) {
        return;
    }
    const Part part = *m_pressed;
    // Cleared before the view is called, so that a nested call to endPress returns at once and the
    // end is not reported twice.
    m_pressed.reset();
    if (part == Part::pot) {
        m_view.endPotDrag();
    } else if (part == Part::encoder) {
        m_view.endEncoderDrag();
    } else {
        // Only s1 to s4 get here, since no other part besides the encoder and the potentiometer is
        // ever recorded.
        m_view.releaseButton(int(part));
    }
}

void ZariZezBoardArea::hideEvent(QHideEvent* event) {
    // A hidden widget may not receive the release, which would leave the button held in the view.
    endPress();
    m_fan.stop();
    if (m_popover) {
        m_popover->close();
    }
    QWidget::hideEvent(event);
}

void ZariZezBoardArea::openPopover(Part part) {
    if (m_popover) {
        m_popover->close();
    }
    const bool light = part == Part::ldr;
    const QString name = light ? QStringLiteral("ldr") : QStringLiteral("lm35");
    auto* popover = new QWidget(this, Qt::Popup);
    popover->setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(popover);
    layout->setContentsMargins(12, 12, 12, 12);
    m_popoverText = new QLabel(popover);
    m_popoverSlider = new QSlider(Qt::Horizontal, popover);
    m_popoverSlider->setFixedWidth(220);
    // Hundredths of the unit, so values between whole units can be reached.
    m_popoverSlider->setRange(light ? 100 : 0, light ? 200000 : 10000);
    // The range has to be set first, because a slider clamps its value: 300 lx becomes 30000, far
    // above the default maximum of 99. The connection is made afterwards, so this initial value is
    // not written back to the view.
    m_popoverSlider->setValue(
        int(std::lround((light ? m_view.state().lux : m_view.state().celsius) * 100)));
    layout->addWidget(m_popoverText, 0, Qt::AlignLeft);
    layout->addWidget(m_popoverSlider, 0, Qt::AlignLeft);
    connect(m_popoverSlider, &QSlider::valueChanged, this, [this, light](int value) {
        // Undoes the factor of 100, which gives 1 to 2000 lx or 0 to 100 °C.
        if (light) {
            m_view.setLux(value / 100.0);
        } else {
            m_view.setCelsius(value / 100.0);
        }
    });
    connect(popover, &QObject::destroyed, this, [this, name] {
        m_popoverText = nullptr;
        m_popoverSlider = nullptr;
        // The mark is removed only if it still names this sensor.
        if (m_view.state().popover == name) {
            m_view.setPopover(std::nullopt);
        }
    });
    m_popover = popover;
    // Comes before the text is set, since showPopoverText picks the sensor by this name.
    m_view.setPopover(name);
    showPopoverText();
    const QRectF bounds = target(part);
    // A popup is a window of its own and needs screen coordinates; it opens 4 pixels below the
    // sensor.
    popover->move(mapToGlobal(QPoint(int(bounds.left()), int(bounds.bottom()) + 4)));
    popover->show();
}

void ZariZezBoardArea::showPopoverText() {
    // State changes call this with or without an open popover, so a missing label is normal.
    if (!m_popoverText) {
        return;
    }
    const ZariZezViewState& st = m_view.state();
    m_popoverText->setText(
        st.popover == QStringLiteral("ldr")
            ? QStringLiteral("Fotorezistor (A2): %1 lx").arg(int(st.lux))
            : QStringLiteral("Teploměr LM35 (A3): %1 °C").arg(oneDecimalText(st.celsius)));
}

} // namespace tarvik
