/*
 * Turns the board into a list of PartLook values and paints them. partLooks copies from the
 * circuit, the part and the snapshot only what the drawing of that kind reads, so a look stays the
 * same while its picture does. drawComponent then works from the look alone: it maps the pins to
 * points, bundles them in a Symbol and hands that to the routine for the kind, or calls the larger
 * drawings kept elsewhere. A drawing that starts to read another value needs it copied in
 * shownPart or partLooks, or it will see the default.
 */
#include "breadboard/BreadboardPartSymbols.h"

#include "breadboard/Breadboard.h"
#include "breadboard/BreadboardColors.h"
#include "breadboard/BreadboardDrawing.h"
#include "breadboard/BreadboardPartDrawings.h"
#include "breadboard/BreadboardParts.h"
#include "breadboard/BreadboardResistorBody.h"
#include "breadboard/SystemColors.h"
#include "simulator/NumberText.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tarvik {

using namespace BreadboardDrawing;

namespace {

/// What every kind's drawing needs of one part.
struct Symbol {
    // The three references tie a Symbol to the call that built it; it must not be kept.
    QPainter& painter;
    const PartLook& look;
    const PlacedComponent& part;
    QPointF p1;
    QPointF p2;
    // For a part without a third pin this is a point beside p2, not a hole.
    QPointF p3;
    // Halfway between p1 and p2; the third pin has no influence.
    QPointF mid;
    bool selected;
};

QColor withOpacity(QColor color, double opacity) {
    // Multiplies the alpha the colour already has: 0.5 with an opacity of 0.4 gives 0.2.
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

QString text(const std::string& s) {
    return QString::fromStdString(s);
}

QString fixedText(double value, int decimals) {
    return text(NumberText::fixed(value, decimals));
}

template <typename T> T entry(const std::map<std::string, T>& map, const std::string& id) {
    // A missing id reads as zero or false, so a part the solver has no reading for is drawn at
    // rest.
    const auto found = map.find(id);
    return found == map.end() ? T{} : found->second;
}

void lead(QPainter& painter, const QPainterPath& path) {
    painter.strokePath(path, QPen(whiteLevel(0.65), 1.5));
}

void line(QPainter& painter, QPointF from, QPointF to) {
    QPainterPath path(from);
    path.lineTo(to);
    lead(painter, path);
}

void selection(const Symbol& s, const QPainterPath& outline) {
    // Adds an edge only when selected, for bodies that otherwise have none; outline below always
    // strokes one.
    if (s.selected) {
        s.painter.strokePath(outline, QPen(systemColor(SystemColor::blue), 1.8));
    }
}

QPainterPath circle(QPointF centre, double diameter) {
    QPainterPath path;
    path.addEllipse(centre, diameter / 2, diameter / 2);
    return path;
}

QPainterPath rounded(const QRectF& rect, double radius) {
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

/// The body outline: blue when selected, else the given pen.
void outline(const Symbol& s, const QPainterPath& path, const QColor& color, double width) {
    s.painter.strokePath(path, s.selected ? QPen(systemColor(SystemColor::blue), 1.8)
                                          : QPen(color, width));
}

void threeLeads(const Symbol& s) {
    // One line runs through all three pins, and the body drawn later covers its middle.
    QPainterPath path(s.p1);
    path.lineTo(s.p2);
    path.lineTo(s.p3);
    lead(s.painter, path);
}

void legsUp(const Symbol& s) {
    for (const QPointF p : {s.p1, s.p2, s.p3}) {
        // All legs end at the same height, 10 above the middle pin, even if the outer pins lie in
        // other rows.
        line(s.painter, p, {p.x(), s.p2.y() - 10});
    }
}

QColor ink(double opacity) {
    return QColor::fromRgbF(0, 0, 0, float(opacity));
}

void resistor(const Symbol& s) {
    line(s.painter, s.p1, s.p2);
    const double distance = std::hypot(s.p2.x() - s.p1.x(), s.p2.y() - s.p1.y());
    // The body takes 0.55 of the pin distance within 26 to 44: pins 60 apart give 33, pins 14
    // apart still 26, so the body then hides both ends of the lead. The angle turns it along the
    // lead.
    drawResistorBody(s.painter, s.mid, std::atan2(s.p2.y() - s.p1.y(), s.p2.x() - s.p1.x()),
                     std::clamp(0.55 * distance, 26.0, 44.0), 10, s.selected,
                     s.part.resistanceIndex);
    const auto& table = BreadboardParts::resistors();
    const auto index = s.part.resistanceIndex;
    // The sign is tested before the cast, because a negative index would become a huge size. An
    // index outside the table falls back to a fixed name.
    const QString name = index >= 0 && index < std::int64_t(table.size())
                             ? text(table[std::size_t(index)].first)
                             : QStringLiteral("1 kΩ");
    centredText(s.painter, name, {s.mid.x(), s.mid.y() - 9}, 7, ink(0.75), QFont::DemiBold);
}

void capacitor(const Symbol& s) {
    line(s.painter, s.p1, s.p2);
    const QPainterPath body = circle(s.mid, 24);
    s.painter.fillPath(body, QColor::fromRgbF(0.12f, 0.24f, 0.52f));
    outline(s, body, ink(0.3), 1);
    const double volts = s.look.volts;
    const double supply = s.look.supply;
    // The charge is shown as a share of the supply: 2.5 of 5 gives 0.5. Below a supply of 1 the
    // voltage itself is taken, which avoids dividing by zero, and the clamp holds negative or
    // excess voltages to an empty or a full disc.
    const double level = std::clamp(supply >= 1 ? volts / supply : volts, 0.0, 1.0);
    if (level > 0.05) {
        // The root makes the area, not the diameter, follow the level: 0.25 gives a diameter of
        // 10, a quarter of the full disc's area.
        s.painter.fillPath(circle(s.mid, 20 * std::sqrt(level)),
                           QColor::fromRgbF(0.35f, 0.85f, 1.0f, 0.85f));
    }
    // The white dot sits 8 from the centre towards p2, so it tells the two pins apart however the
    // part is turned.
    const double angle = std::atan2(s.p2.y() - s.mid.y(), s.p2.x() - s.mid.x());
    s.painter.fillPath(circle(s.mid + QPointF(8 * std::cos(angle), 8 * std::sin(angle)), 4),
                       Qt::white);
    const auto& table = BreadboardParts::capacitors();
    const auto index = s.part.capacitanceIndex;
    const QString name = index >= 0 && index < std::int64_t(table.size())
                             ? text(table[std::size_t(index)].first)
                             : QStringLiteral("100 µF");
    centredText(s.painter, name, {s.mid.x(), s.mid.y() - 16}, 7, ink(0.75));
    centredText(s.painter, fixedText(volts, 2) + QStringLiteral(" V"), {s.mid.x(), s.mid.y() + 16},
                7, ink(0.7), QFont::Normal);
}

void led(const Symbol& s) {
    line(s.painter, s.p1, s.p2);
    const double current = s.look.ledCurrent;
    const QColor colour = displayColor(s.part.ledColor);
    // Below this current the LED counts as dark, which hides tiny residues from the solver.
    const bool lit = current > 0.0005;
    const QPainterPath body = circle(s.mid, 14);
    if (lit) {
        // Only the halo grows with the current; the body has its full colour as soon as it is lit.
        // A current of 0.006 gives a brightness of 0.4 and a halo opacity of 0.16, and from 0.015
        // up nothing changes.
        const double brightness = std::clamp(current / 0.015, 0.0, 1.0);
        s.painter.fillPath(circle(s.mid, 28), withOpacity(colour, 0.4 * brightness));
        s.painter.fillPath(body, colour);
    } else {
        s.painter.fillPath(body, withOpacity(colour, 0.6));
    }
    outline(s, body, ink(0.4), 1);
    s.painter.fillPath(circle(s.mid, 6),
                       lit ? QColor::fromRgbF(1, 1, 1, 0.8f) : withOpacity(colour, 0.3));
    centredText(s.painter, QStringLiteral("LED"), {s.mid.x(), s.mid.y() - 10}, 7, ink(0.7));
}

void button(const Symbol& s) {
    line(s.painter, s.p1, s.p2);
    const QPainterPath body = rounded(QRectF(s.mid.x() - 9, s.mid.y() - 9, 18, 18), 3);
    s.painter.fillPath(body, whiteLevel(0.2));
    selection(s, body);
    const bool pressed = s.part.isPressed;
    // The pressed cap shrinks from 10 to 8 as well as turning red.
    s.painter.fillPath(circle(s.mid, pressed ? 8 : 10),
                       systemColor(pressed ? SystemColor::red : SystemColor::gray));
    centredText(s.painter, pressed ? QStringLiteral("ON") : QStringLiteral("OFF"), s.mid, 6,
                Qt::white);
}

QColor secondaryText() {
    // Read at each drawing, so a change of the application's palette is picked up by the next one.
    return QGuiApplication::palette().color(QPalette::PlaceholderText);
}

void transistor(const Symbol& s) {
    threeLeads(s);
    const QPainterPath body = rounded(QRectF(s.p2.x() - 10, s.p2.y() - 7, 20, 14), 4);
    s.painter.fillPath(body, whiteLevel(0.15));
    selection(s, body);
    centredText(s.painter, QStringLiteral("NPN"), {s.p2.x(), s.p2.y() - 2}, 6, Qt::white);
    const bool on = s.look.active;
    centredText(s.painter, on ? QStringLiteral("SEP") : QStringLiteral("ROZ"),
                {s.p2.x(), s.p2.y() + 4}, 5,
                on ? systemColor(SystemColor::green) : secondaryText());
}

QString celsius(double value) {
    return fixedText(value, 1) + QStringLiteral("°C");
}

void temperature(const Symbol& s) {
    threeLeads(s);
    const QPainterPath body = rounded(QRectF(s.p2.x() - 12, s.p2.y() - 8, 24, 16), 3);
    s.painter.fillPath(body, whiteLevel(0.18));
    selection(s, body);
    centredText(s.painter, QStringLiteral("TMP36"), {s.p2.x(), s.p2.y() - 2}, 6, Qt::white);
    centredText(s.painter, celsius(s.part.temperatureCelsius), {s.p2.x(), s.p2.y() + 5}, 6,
                systemColor(SystemColor::orange), QFont::Normal);
}

void dallas(const Symbol& s) {
    // The leads gather 6 apart at the lower edge of the body, which lies 10 above the middle pin
    // (-30 + 20).
    const QPointF top(s.p2.x(), s.p2.y() - 10);
    line(s.painter, s.p1, top - QPointF(6, 0));
    line(s.painter, s.p2, top);
    line(s.painter, s.p3, top + QPointF(6, 0));
    const QRectF r(s.p2.x() - 13, s.p2.y() - 30, 26, 20);
    QPainterPath body(r.bottomLeft());
    body.lineTo(r.left(), r.center().y());
    // A half circle of radius 13 around the middle of the rectangle, from its left side clockwise
    // over the top to the right. The dome therefore rises 3 above the rectangle, whose upper half
    // is not drawn as such.
    body.arcTo(QRectF(r.left(), r.center().y() - 13, 26, 26), 180, -180);
    body.lineTo(r.bottomRight());
    body.closeSubpath();
    s.painter.fillPath(body, whiteLevel(0.1));
    selection(s, body);
    centredText(s.painter, QStringLiteral("DS18B20"), {r.center().x(), r.center().y() + 1}, 5,
                Qt::white);
    centredText(s.painter, celsius(s.part.temperatureCelsius), {r.center().x(), r.bottom() - 3}, 6,
                systemColor(SystemColor::orange), QFont::Normal);
}

void wire(const Symbol& s) {
    QPainterPath path(s.p1);
    // The control point lies 15 above the higher end; a curve between level ends peaks at half of
    // that, 7.5.
    path.quadTo({(s.p1.x() + s.p2.x()) / 2, std::min(s.p1.y(), s.p2.y()) - 15}, s.p2);
    // The wider dark stroke goes first and stays visible as an edge. Selection thickens both
    // strokes instead of turning them blue, so the wire keeps its own colour.
    s.painter.strokePath(path, QPen(ink(0.15), s.selected ? 4.0 : 2.8));
    s.painter.strokePath(path, QPen(displayColor(s.part.wireColor), s.selected ? 3.2 : 2.2));
    s.painter.fillPath(circle(s.p1, 5), ink(0.7));
    s.painter.fillPath(circle(s.p2, 5), ink(0.7));
}

void potentiometer(const Symbol& s) {
    legsUp(s);
    // The smaller x and the absolute distance let the outer pins lie in either order: 28 apart,
    // they give a body 36 wide.
    const QPainterPath body = rounded(QRectF(std::min(s.p1.x(), s.p3.x()) - 4, s.p2.y() - 34,
                                             std::abs(s.p3.x() - s.p1.x()) + 8, 18),
                                      3);
    s.painter.fillPath(body, QColor::fromRgbF(0.15f, 0.35f, 0.75f));
    const QPointF knob(s.p2.x(), s.p2.y() - 25);
    s.painter.fillPath(circle(knob, 16), whiteLevel(0.92));
    const double position = s.part.effectivePosition();
    // The pointer sweeps 270° clockwise: position 0 gives -225°, down and to the left, 0.5 gives
    // -90°, straight up, and 1 gives 45°, down and to the right.
    const double angle = (position * 270 - 225) * std::numbers::pi / 180;
    s.painter.setPen(QPen(Qt::black, 1.6));
    s.painter.drawLine(knob, knob + QPointF(6 * std::cos(angle), 6 * std::sin(angle)));
    selection(s, body);
    // The percentage is cut, not rounded, so 0.999 still reads 99 and 100 appears only at the end
    // stop.
    centredText(s.painter, fixedText(std::trunc(position * 100), 0) + QStringLiteral(" %"),
                {s.p2.x(), s.p2.y() - 13}, 6, Qt::white, QFont::Normal);
}

void buzzer(const Symbol& s) {
    const QPointF c(s.mid.x(), s.mid.y() - 13);
    // The leads end inside the circle of radius 11, drawn afterwards, so no gap shows at its edge.
    line(s.painter, s.p1, c + QPointF(-4, 8));
    line(s.painter, s.p2, c + QPointF(4, 8));
    const QPainterPath body = circle(c, 22);
    s.painter.fillPath(body, whiteLevel(0.12));
    s.painter.fillPath(circle(c, 5), whiteLevel(0.4));
    // The rings, 30 and 38 across, lie outside the body and appear only while the buzzer sounds.
    if (s.look.active) {
        const QPen ring(systemColor(SystemColor::yellow, 0.8), 1.2);
        s.painter.strokePath(circle(c, 30), ring);
        s.painter.strokePath(circle(c, 38), ring);
    }
    selection(s, body);
    centredText(s.painter, QStringLiteral("+"), {s.p1.x(), s.p1.y() - 8}, 7,
                systemColor(SystemColor::red));
}

void dht22(const Symbol& s) {
    legsUp(s);
    const QRectF r(s.p2.x() - 15, s.p2.y() - 44, 30, 34);
    const QPainterPath body = rounded(r, 3);
    s.painter.fillPath(body, QColor::fromRgbF(0.93f, 0.95f, 0.97f));
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            // Sixteen openings in steps of 6 and 5: the last ends 26 from the left and 22 from the
            // top, clear of the name and the reading below.
            s.painter.fillPath(
                rounded(QRectF(r.left() + 4 + 6 * j, r.top() + 4 + 5 * i, 4, 3), 0.5),
                whiteLevel(0.75));
        }
    }
    outline(s, body, whiteLevel(0.6), 0.6);
    centredText(s.painter, QStringLiteral("DHT22"), {r.center().x(), r.bottom() - 8}, 5, Qt::black);
    const QString reading = fixedText(s.part.temperatureCelsius, 1) + QStringLiteral("° ") +
                            fixedText(s.part.effectiveHumidity(), 0) + QStringLiteral("%");
    centredText(s.painter, reading, {r.center().x(), r.bottom() - 3}, 5,
                systemColor(SystemColor::orange), QFont::Normal);
}

void motor(const Symbol& s) {
    const QPointF c(s.mid.x(), s.mid.y() - 16);
    // Taken from the solver's reading, not from a setting of the part; it colours the blades and
    // adds the caption.
    const bool turning = s.look.active;
    line(s.painter, s.p1, c + QPointF(-5, 10));
    line(s.painter, s.p2, c + QPointF(5, 10));
    const QPainterPath body = circle(c, 24);
    s.painter.fillPath(body, whiteLevel(0.75));
    outline(s, body, whiteLevel(0.45), 0.8);
    tintedSymbol(s.painter, QStringLiteral("fanblades.fill"), c, 12,
                 turning ? systemColor(SystemColor::orange) : whiteLevel(0.4));
    if (turning) {
        centredText(s.painter, QStringLiteral("točí se"), {c.x(), c.y() - 17}, 6,
                    systemColor(SystemColor::orange));
    }
}

/// Only what a display module shows, so the rest of a running program's state never makes it
/// draw again.
VirtualBoard::Snapshot displayed(ComponentKind kind, const VirtualBoard::Snapshot& snapshot) {
    // Starts from a default snapshot, so whatever is not copied below is equal in all results.
    VirtualBoard::Snapshot shown;
    switch (kind) {
    case ComponentKind::lcdModule:
        shown.lcd = snapshot.lcd;
        shown.lcdLight = snapshot.lcdLight;
        break;
    case ComponentKind::oledModule:
        shown.oled = snapshot.oled;
        break;
    case ComponentKind::tm1637Module:
        // Keeps the first display only, the same one segmentFace draws. Its number is kept even
        // without a text, and the face then shows it as blank.
        if (!snapshot.segmentOrder.empty()) {
            const std::int64_t first = snapshot.segmentOrder.front();
            shown.segmentOrder = {first};
            if (const auto found = snapshot.segments.find(first);
                found != snapshot.segments.end()) {
                shown.segments.insert(*found);
            }
        }
        break;
    default:
        break;
    }
    return shown;
}

/// The part as its kind's drawing shows it: its place and the settings that drawing reads, the
/// others at their defaults. A sensor's reading set on a part of another kind, or a kind's
/// settings that only the solver reads, must not make it draw again.
PlacedComponent shownPart(const PlacedComponent& part) {
    // make takes only three pins, so the fourth is copied separately; drawModule needs all four
    // holes.
    PlacedComponent shown =
        PlacedComponent::make(part.id, part.kind, part.pin1, part.pin2, part.pin3);
    shown.pin4 = part.pin4;
    switch (part.kind) {
    case ComponentKind::resistor:
        shown.resistanceIndex = part.resistanceIndex;
        break;
    case ComponentKind::capacitor:
        shown.capacitanceIndex = part.capacitanceIndex;
        break;
    case ComponentKind::led:
        shown.ledColor = part.ledColor;
        break;
    case ComponentKind::button:
        shown.isPressed = part.isPressed;
        break;
    case ComponentKind::temperature:
    case ComponentKind::dallas:
        shown.temperatureCelsius = part.temperatureCelsius;
        break;
    case ComponentKind::dht22:
        shown.temperatureCelsius = part.temperatureCelsius;
        // The humidity is copied as stored, set or not, and the drawing resolves it through
        // effectiveHumidity.
        shown.humidity = part.humidity;
        break;
    case ComponentKind::wire:
        shown.wireColor = part.wireColor;
        break;
    case ComponentKind::potentiometer:
        shown.position = part.position;
        break;
    case ComponentKind::photoresistor:
        shown.lux = part.lux;
        break;
    case ComponentKind::hcsr04:
        shown.distance = part.distance;
        break;
    // The remaining kinds draw none of the part's own settings; their state comes from the
    // readings in the look.
    default:
        break;
    }
    return shown;
}

} // namespace

std::vector<PartLook> partLooks(const Breadboard& board, const VirtualBoard::Snapshot& snapshot) {
    const BreadboardCircuit& circuit = board.circuit();
    std::vector<PartLook> looks;
    looks.reserve(circuit.components.size());
    // The looks keep the order of the components, which is also the order of painting: later parts
    // cover earlier ones.
    for (const PlacedComponent& part : circuit.components) {
        PartLook look;
        look.part = shownPart(part);
        look.selected = board.selectedComponentID() == part.id;
        // Each kind takes only the readings it shows: the solver sets others for it on every
        // tick, and they must not make it draw again.
        switch (part.kind) {
        case ComponentKind::capacitor:
            // Both values are needed, as the drawing shows the charge relative to the supply.
            look.volts = entry(circuit.componentVolts, part.id);
            look.supply = circuit.supplyVoltage();
            break;
        case ComponentKind::led:
            look.ledCurrent = entry(circuit.ledCurrents, part.id);
            break;
        case ComponentKind::transistor:
            look.active = entry(circuit.transistorStates, part.id);
            break;
        case ComponentKind::buzzer:
        case ComponentKind::motor:
        case ComponentKind::relay:
            look.active = entry(circuit.activeParts, part.id);
            break;
        case ComponentKind::servo:
            // Not read through entry, since a missing angle must stay empty: 0 would turn the horn
            // to the left and label it 0°.
            if (const auto found = circuit.servoAngles.find(part.id);
                found != circuit.servoAngles.end()) {
                look.servoAngle = found->second;
            }
            break;
        case ComponentKind::lcdModule:
        case ComponentKind::tm1637Module:
        case ComponentKind::oledModule:
            // Power and content are kept apart: a display may be on while the program has shown
            // nothing. The sonar needs neither, because its face reads only the part.
            look.displayOn = circuit.displaysOn.contains(part.id);
            look.display = displayed(part.kind, snapshot);
            break;
        default:
            break;
        }
        looks.push_back(std::move(look));
    }
    return looks;
}

void drawComponent(QPainter& painter, const PartLook& look) {
    const PlacedComponent& part = look.part;
    // The routines set pens and brushes freely; the restore at the end keeps them from reaching
    // the next part.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF p1 = holePoint(part.pin1);
    const QPointF p2 = holePoint(part.pin2);
    // Without a third pin the point 14 to the right of p2 is used, so the three-pin drawings
    // always have a place for it.
    const QPointF p3 = part.pin3 ? holePoint(*part.pin3) : p2 + QPointF(14, 0);
    const Symbol s{painter, look, part, p1, p2, p3, (p1 + p2) / 2, look.selected};
    switch (part.kind) {
    case ComponentKind::resistor:
        resistor(s);
        break;
    case ComponentKind::capacitor:
        capacitor(s);
        break;
    case ComponentKind::led:
        led(s);
        break;
    case ComponentKind::button:
        button(s);
        break;
    case ComponentKind::transistor:
        transistor(s);
        break;
    case ComponentKind::temperature:
        temperature(s);
        break;
    case ComponentKind::dallas:
        dallas(s);
        break;
    case ComponentKind::wire:
        wire(s);
        break;
    case ComponentKind::potentiometer:
        potentiometer(s);
        break;
    case ComponentKind::buzzer:
        buzzer(s);
        break;
    case ComponentKind::dht22:
        dht22(s);
        break;
    case ComponentKind::motor:
        motor(s);
        break;
    case ComponentKind::servo:
        drawServo(painter, look.servoAngle, s.selected, {p1, p2, p3});
        break;
    case ComponentKind::photoresistor:
        drawPhotoresistor(painter, s.selected, {p1, p2}, part.effectiveLux());
        break;
    case ComponentKind::relay:
        drawRelay(painter, look.active, s.selected, {p1, p2, p3});
        break;
    case ComponentKind::hcsr04:
    case ComponentKind::lcdModule:
    case ComponentKind::tm1637Module:
    case ComponentKind::oledModule:
        // Only display modules carry a snapshot; the sonar gets an empty one, which its face does
        // not read.
        drawModule(painter, part, look.displayOn, s.selected,
                   look.display ? *look.display : VirtualBoard::Snapshot{});
        break;
    }
    painter.restore();
}

void drawComponents(QPainter& painter, const Breadboard& board,
                    const VirtualBoard::Snapshot& snapshot) {
    // The looks are built anew on each call and live until the loop ends.
    for (const PartLook& look : partLooks(board, snapshot)) {
        drawComponent(painter, look);
    }
}

} // namespace tarvik
