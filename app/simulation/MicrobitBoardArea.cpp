/*
 * Draws the micro:bit from the view's latest snapshot and turns left-button presses on it into
 * presses of input groups. One list of regions, built afresh from the snapshot when asked for,
 * serves both the help lookup and the hit test, while painting uses the same centres and sizes so
 * that picture and regions agree. A press stores its inputs in m_pressed and hands them to the
 * view; a release or a hide then ends it through endPress, which gives the same inputs back.
 */
#include "simulation/MicrobitBoardArea.h"

#include "simulation/BoardPaint.h"
#include "simulation/MicrobitArtwork.h"
#include "simulation/MicrobitBoardView.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStringList>

#include <array>

namespace tarvik {

namespace {

// Centres in the artwork's 344 x 280 area: the logo sits at half the width, and the two buttons
// mirror each other around it (47 + 297 = 344).
constexpr QPointF logoCentre{172, 34};
constexpr QPointF buttonA{47, 132};
constexpr QPointF buttonB{297, 132};
constexpr double ringY = 248;

QRectF around(QPointF centre, double width, double height) {
    return {centre.x() - width / 2, centre.y() - height / 2, width, height};
}

QColor rgb(double r, double g, double b, double alpha = 1) {
    return QColor::fromRgbF(float(r), float(g), float(b), float(alpha));
}

} // namespace

MicrobitBoardArea::MicrobitBoardArea(MicrobitBoardView& view, QWidget* parent)
    : PressableBoardArea(parent), m_view(view) {
    // The fixed size makes widget coordinates equal artwork coordinates. Painting and hit testing
    // both rely on that and do no scaling.
    setFixedSize(MicrobitArtwork::size.toSize());
    // Without tracking, Qt delivers move events only while a button is held down.
    setMouseTracking(true);
}

QString MicrobitBoardArea::buttonHelp(const QString& name, int input) {
    return QStringLiteral("Tlačítko %1 = DI%2 (klávesa %3)").arg(name).arg(input).arg(input + 1);
}

// The size checks let a snapshot with shorter channel lists simply drop those lines. An undriven,
// unwired P0 reading 512 gives "Kroužek P0 · AI0 = 512 · kliknutí = DI3 (klávesa 4)".
QString MicrobitBoardArea::ringHelp(int pin) const {
    const VirtualBoard::Snapshot& s = m_view.snapshot();
    const auto i = std::size_t(pin);
    QStringList lines{QStringLiteral("Kroužek P%1").arg(pin)};
    if (i < s.dout.size() && s.dout[i]) {
        lines << QStringLiteral("DO%1 = %2").arg(pin).arg(*s.dout[i] ? 1 : 0);
    }
    if (i < s.pwm.size() && s.pwm[i]) {
        lines << QStringLiteral("PWM %1 / 255").arg(*s.pwm[i]);
    }
    if (i < s.ai.size() && s.ai[i]) {
        lines << QStringLiteral("AI%1 = %2").arg(pin).arg(*s.ai[i]);
    }
    // A DO or PWM entry gives the pin an output level, which makes the ring unclickable, so this
    // line does not appear beside either of them.
    if (m_view.ringClickable(pin)) {
        lines << QStringLiteral("kliknutí = DI%1 (klávesa %2)").arg(pin + 3).arg(pin + 4);
    }
    return lines.join(QStringLiteral(" · "));
}

// The rectangles do not overlap, so taking the first one that contains a point is unambiguous.
std::vector<MicrobitBoardArea::Region> MicrobitBoardArea::regions() const {
    std::vector<Region> list;
    list.push_back({around(logoCentre, 46, 26),
                    {2},
                    QStringLiteral("Dotykové logo V2 = DI2 (klávesa 3)"),
                    true,
                    true});
    list.push_back({around(buttonA, 34, 34), {0}, buttonHelp(QStringLiteral("A"), 0)});
    list.push_back({around(buttonB, 34, 34), {1}, buttonHelp(QStringLiteral("B"), 1)});
    for (int pin = 0; pin < 3; ++pin) {
        // Ring pin n acts as input n + 3, because 0 to 2 belong to A, B and the logo. A ring that
        // cannot be clicked stays in the list so that its help still shows.
        list.push_back({around({MicrobitArtwork::padCenters[std::size_t(pin)], ringY}, 40, 40),
                        {pin + 3},
                        ringHelp(pin),
                        true,
                        m_view.ringClickable(pin)});
    }
    return list;
}

QString MicrobitBoardArea::helpAt(QPointF point) const {
    for (const Region& region : regions()) {
        if (region.rect.contains(point)) {
            return region.help;
        }
    }
    return {};
}

// The label box starts 20 below the centre: for button A that is y = 152, just under the square's
// lower edge at 149.
void MicrobitBoardArea::paintButton(QPainter& p, QPointF centre, const QString& label,
                                    bool on) const {
    p.setPen(QPen(rgb(0, 0, 0, 0.45), 1));
    p.setBrush(rgb(1, 1, 1, 0.76));
    p.drawRoundedRect(around(centre, 34, 34), 4, 4);
    if (on) {
        const QColor blue = rgb(0, 0.68, 0.92);
        BoardPaint::glow(p, centre, 9.5, 6, rgb(0, 1, 1, 0.9));
        p.setPen(Qt::NoPen);
        p.setBrush(blue);
        p.drawEllipse(centre, 9.5, 9.5);
    } else {
        p.setPen(Qt::NoPen);
        p.setBrush(rgb(1, 1, 1, 0.14));
        p.drawEllipse(centre, 11, 11);
    }
    p.setFont(BoardPaint::font(*this, 10, true));
    p.setPen(Qt::white);
    p.drawText(QRectF(centre.x() - 30, centre.y() + 20, 60, 14), Qt::AlignCenter, label);
}

void MicrobitBoardArea::paintLogo(QPainter& p, bool on) const {
    const QColor gold = on ? rgb(1, 0.84, 0.28) : rgb(0.83, 0.66, 0.2);
    if (on) {
        BoardPaint::glow(p, logoCentre, 13, 7, rgb(1, 1, 0, 0.85));
    }
    p.setPen(Qt::NoPen);
    p.setBrush(gold);
    p.drawEllipse(around(logoCentre, 46, 26));
    p.setBrush(rgb(1, 1, 1, 0.09));
    p.drawEllipse(around(logoCentre, 36, 16));
    p.setBrush(on ? QColor(Qt::yellow) : gold.darker(130));
    p.drawEllipse(around(logoCentre - QPointF(4, 0), 6, 6));
    p.drawEllipse(around(logoCentre + QPointF(4, 0), 6, 6));
}

// Input states come from the snapshot and not from the mouse, so a press lights up once a snapshot
// reports it.
void MicrobitBoardArea::paintEvent(QPaintEvent*) {
    const VirtualBoard::Snapshot& s = m_view.snapshot();
    MicrobitArtwork art;
    // With no matrix in the snapshot the vector stays empty, which the artwork treats as all LEDs
    // dark.
    if (s.microbitMatrix) {
        art.matrix = *s.microbitMatrix;
    }
    art.micActive = m_view.micActive();
    art.speakerActive = MicrobitBoardView::speakerActive(s);
    for (int pin = 0; pin < 3; ++pin) {
        const auto k = std::size_t(pin);
        art.ringOutLevels[k] = MicrobitBoardView::outputLevel(s, pin);
        // The rings' inputs begin at index 3; a list too short for them counts as no known state.
        art.ringInStates[k] = k + 3 < s.di.size() ? s.di[k + 3] : std::nullopt;
        art.ringAnalog[k] = k < s.ai.size() ? s.ai[k] : std::nullopt;
    }
    QPainter p(this);
    // The board goes first because the logo, buttons and ring tints below are painted over it.
    art.paint(p, MicrobitArtwork::size);
    p.setRenderHint(QPainter::Antialiasing);
    paintLogo(p, MicrobitBoardView::inputOn(s, 2));
    paintButton(p, buttonA, QStringLiteral("A [1]"), MicrobitBoardView::inputOn(s, 0));
    paintButton(p, buttonB, QStringLiteral("B [2]"), MicrobitBoardView::inputOn(s, 1));
    p.setPen(Qt::NoPen);
    p.setBrush(rgb(0.2, 0.78, 0.35, 0.28));
    for (int pin = 0; pin < 3; ++pin) {
        // The green tint marks a ring that is on as an input. A ring the program drives is left
        // out even if its input reads on.
        if (m_view.ringClickable(pin) && MicrobitBoardView::inputOn(s, pin + 3)) {
            p.drawEllipse(around({MicrobitArtwork::padCenters[std::size_t(pin)], ringY}, 40, 40));
        }
    }
}

void MicrobitBoardArea::mousePressEvent(QMouseEvent* event) {
    // A press in progress blocks another, since m_pressed can remember one group at a time.
    if (event->button() != Qt::LeftButton || m_pressed) {
        return;
    }
    for (const Region& region : regions()) {
        if (region.clickable && region.rect.contains(event->position())) {
            // The inputs are copied because the region list goes away after this event. The stored
            // copy also lets the release reach the same inputs if the ring has become unclickable
            // meanwhile.
            m_pressed = region.inputs;
            m_view.pressGroup(region.inputs);
            return;
        }
    }
}

// The position is not checked: the press ends wherever the pointer is let go, even off the part.
void MicrobitBoardArea::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        endPress();
    }
}

void MicrobitBoardArea::endPress() {
    if (m_pressed) {
        // Moving the vector out leaves the optional engaged, so the reset is still needed.
        // Clearing before the call to the view means that a nested endPress finds nothing to
        // release.
        const std::vector<int> inputs = std::move(*m_pressed);
        m_pressed.reset();
        m_view.releaseGroup(inputs);
    }
}

void MicrobitBoardArea::hideEvent(QHideEvent* event) {
    // No release reaches a hidden widget: the press ends here.
    endPress();
    QWidget::hideEvent(event);
}

} // namespace tarvik
