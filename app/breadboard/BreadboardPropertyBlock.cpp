/*
 * Makes the controls for one part of a given kind and keeps them tied to the part's id. The
 * constructor runs build(), whose helpers add widgets to m_column and put closures into m_updates;
 * refresh() looks the part up and runs those closures, which carries model values to the widgets.
 * User input goes the other way through edit(), which changes a copy of the part list and gives it
 * to the board. The slider and the checkbox react to changes made in code too, so their updates
 * block signals; without that, a refresh would write back to the model.
 */
#include "breadboard/BreadboardPropertyBlock.h"

#include "breadboard/BreadboardObserver.h"
#include "breadboard/BreadboardParts.h"
#include "simulator/NumberText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tarvik {

namespace {

constexpr const char* labelStyle = "font: 600 9pt;";
constexpr const char* detailStyle = "font-size: 8pt; color: palette(placeholder-text);";
constexpr const char* largeStyle = "font: bold 10pt;";
constexpr const char* readingStyle = "font-size: 9pt;";
constexpr const char* voutStyle = "font-size: 8pt; color: palette(placeholder-text);";

QString qs(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

QString fixed(double value, int decimals) {
    return QString::fromStdString(NumberText::fixed(value, decimals));
}

/// A value shown as a whole number: cut toward zero and printed, never cast.
QString whole(double value) {
    // Cutting before printing keeps 99.7 at 99, where printing it with no decimals could round it
    // to 100.
    return fixed(std::trunc(value), 0);
}

// A missing id is normal and gives the fallback, by default zero or false, so a part that the
// circuit says nothing about reads as 0 V, no current or off.
template <typename T>
T entry(const std::map<std::string, T>& map, const std::string& id, T fallback = T{}) {
    const auto found = map.find(id);
    return found == map.end() ? fallback : found->second;
}

QString celsius(const PlacedComponent& part, const BreadboardCircuit&) {
    return fixed(part.temperatureCelsius, 1) + QStringLiteral(" °C");
}

// The texts keep the order of the list, which makes a picker row the same number that indexOf()
// gives and at() takes.
template <typename E> QStringList names(std::initializer_list<E> cases) {
    QStringList out;
    for (const E e : cases) {
        out << qs(rawValue(e));
    }
    return out;
}

// Row numbers equal table positions, so the picker can store its row directly as the part's index.
QStringList tableNames(const std::vector<std::pair<std::string, double>>& table) {
    QStringList out;
    for (const auto& [name, value] : table) {
        out << QString::fromStdString(name);
    }
    return out;
}

// This order is also the picker's. Picks are stored as enum values, so moving entries changes the
// display and not the stored colour.
const std::initializer_list<LedColor> ledColors = {LedColor::red, LedColor::green,
                                                   LedColor::yellow, LedColor::blue,
                                                   LedColor::white};
const std::initializer_list<JumperColor> wireColors = {
    JumperColor::red,    JumperColor::black,  JumperColor::blue,   JumperColor::green,
    JumperColor::yellow, JumperColor::orange, JumperColor::purple, JumperColor::white};

const std::initializer_list<ButtonMode> buttonModes = {ButtonMode::momentary, ButtonMode::toggle};

// A value outside the list gives -1, which a QComboBox shows as no choice.
template <typename E> int indexOf(std::initializer_list<E> cases, E value) {
    const auto found = std::find(cases.begin(), cases.end(), value);
    return found == cases.end() ? -1 : int(found - cases.begin());
}

// Clamps rather than fails: index 7 in a list of five gives the last entry. The list must not be
// empty, as the upper bound would then be -1, below the lower one.
template <typename E> E at(std::initializer_list<E> cases, int index) {
    return *(cases.begin() + std::clamp(index, 0, int(cases.size()) - 1));
}

} // namespace

BreadboardPropertyBlock::BreadboardPropertyBlock(BreadboardObserver& observer, std::string id,
                                                 ComponentKind kind, QWidget* parent)
    : QWidget(parent), m_observer(observer), m_id(std::move(id)) {
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(6);
    build(kind);
    refresh();
}

// change gets a reference into a private copy of the list, so the board sees one finished write
// through setComponents(). The copy is moved away at the end, after which found must not be used.
// Once the part is gone, change isn't called at all.
void BreadboardPropertyBlock::edit(const std::function<void(PlacedComponent&)>& change) {
    Breadboard& board = m_observer.board();
    auto parts = board.components();
    const auto found = std::find_if(parts.begin(), parts.end(),
                                    [&](const PlacedComponent& p) { return p.id == m_id; });
    if (found == parts.end()) {
        return;
    }
    change(*found);
    board.setComponents(std::move(parts));
}

void BreadboardPropertyBlock::refresh() {
    const Breadboard& board = m_observer.board();
    const auto& parts = board.components();
    const auto found = std::find_if(parts.begin(), parts.end(),
                                    [&](const PlacedComponent& p) { return p.id == m_id; });
    if (found == parts.end()) {
        return;
    }
    for (const auto& update : m_updates) {
        update(*found, board.circuit());
    }
}

void BreadboardPropertyBlock::title(const QString& text) {
    // picker() takes its tooltip from here, so build() calls title() before it.
    m_title = text;
    auto* label = new QLabel(text);
    label->setStyleSheet(QString::fromLatin1(labelStyle));
    label->setWordWrap(true);
    m_column->addWidget(label);
}

void BreadboardPropertyBlock::hint(const QString& text) {
    auto* label = new QLabel(text);
    label->setStyleSheet(QString::fromLatin1(detailStyle));
    label->setWordWrap(true);
    m_column->addWidget(label);
}

// get turns the part into a row number, and set does the reverse when the user picks.
// setCurrentIndex() doesn't emit activated, so the update below can't trigger an edit.
void BreadboardPropertyBlock::picker(const QStringList& items,
                                     std::function<int(const PlacedComponent&)> get,
                                     std::function<void(PlacedComponent&, int)> set) {
    auto* box = new QComboBox;
    box->addItems(items);
    box->setToolTip(m_title);
    connect(box, &QComboBox::activated, this, [this, set](int index) {
        if (index >= 0) {
            edit([&](PlacedComponent& part) { set(part, index); });
        }
    });
    m_column->addWidget(box);
    m_updates.push_back([box, get](const PlacedComponent& part, const BreadboardCircuit&) {
        const QSignalBlocker blocker(box);
        box->setCurrentIndex(get(part));
    });
}

// Maps the whole steps from 0 to steps onto min to max; max must exceed min and steps must be
// above zero, as both the span and steps are divided by.
void BreadboardPropertyBlock::slider(double min, double max, int steps,
                                     std::function<double(const PlacedComponent&)> get,
                                     std::function<void(PlacedComponent&, double)> set) {
    auto* slider = new QSlider(Qt::Horizontal);
    slider->setRange(0, steps);
    slider->setToolTip(QStringLiteral("Posuň pro změnu hodnoty"));
    connect(slider, &QSlider::valueChanged, this, [this, set, min, max, steps](int step) {
        // The product is a double before the division, so no part of a step is lost: with -40, 125
        // and 330 steps, step 130 gives -40 + 165 * 130 / 330 = 25.
        const double value = min + (max - min) * step / steps;
        edit([&](PlacedComponent& part) { set(part, value); });
    });
    m_column->addWidget(slider);
    m_updates.push_back([slider, get, min, max, steps](const PlacedComponent& part,
                                                       const BreadboardCircuit&) {
        // While the user drags, the handle belongs to the mouse; a refresh in the middle of it
        // must not move it.
        if (slider->isSliderDown()) {
            return;
        }
        // The reverse of the mapping above: 25 gives 65 / 165 * 330 = 130. lround() takes up tiny
        // errors such as 129.9999. A value out of range parks the handle at the end, and since
        // signals are blocked the model keeps its own value.
        const double at = std::clamp((get(part) - min) / (max - min), 0.0, 1.0);
        const QSignalBlocker blocker(slider);
        slider->setValue(int(std::lround(at * steps)));
    });
}

void BreadboardPropertyBlock::reading(
    const char* style, std::function<QString(const PlacedComponent&, const BreadboardCircuit&)> text) {
    auto* label = new QLabel;
    label->setStyleSheet(QString::fromLatin1(style));
    label->setWordWrap(true);
    m_column->addWidget(label);
    m_updates.push_back([label, text](const PlacedComponent& part, const BreadboardCircuit& c) {
        label->setText(text(part, c));
    });
}

void BreadboardPropertyBlock::state(
    std::function<bool(const PlacedComponent&, const BreadboardCircuit&)> active,
    std::function<QString(const PlacedComponent&, const BreadboardCircuit&)> text) {
    auto* label = new QLabel;
    m_column->addWidget(label);
    m_updates.push_back([label, active, text](const PlacedComponent& part,
                                              const BreadboardCircuit& c) {
        label->setText(text(part, c));
        label->setProperty("active", active(part, c));
        label->setStyleSheet(active(part, c)
                                 ? QStringLiteral("font-size: 9pt; color: rgb(52,199,89);")
                                 : QStringLiteral("font-size: 9pt; color: palette(placeholder-text);"));
    });
}

// Takes a pointer to the map member and applies it to the circuit of each refresh, so one helper
// serves several maps. on and off are kept as bare pointers and must outlive the block, as string
// literals do. A part with no entry shows the off text.
void BreadboardPropertyBlock::onOff(const std::map<std::string, bool> BreadboardCircuit::*entries,
                                    const char* on, const char* off) {
    const auto active = [entries](const PlacedComponent& part, const BreadboardCircuit& c) {
        return entry(c.*entries, part.id);
    };
    state(active, [active, on, off](const PlacedComponent& part, const BreadboardCircuit& c) {
        return QString::fromUtf8(active(part, c) ? on : off);
    });
}

// The prompt stands until the circuit has a note for this part; then the note replaces it, even an
// empty one.
void BreadboardPropertyBlock::note(const char* prompt) {
    reading(detailStyle, [prompt](const PlacedComponent& part, const BreadboardCircuit& c) {
        const auto found = c.deviceNotes.find(part.id);
        return found == c.deviceNotes.end() ? QString::fromUtf8(prompt)
                                            : QString::fromStdString(found->second);
    });
}

void BreadboardPropertyBlock::build(ComponentKind kind) {
    using P = PlacedComponent;
    using C = BreadboardCircuit;
    // Each case adds its controls from top to bottom. There is no default, so a compiler can warn
    // about a kind without a case.
    switch (kind) {
    case ComponentKind::resistor:
        title(QStringLiteral("Odpor:"));
        // The index is clamped in 64 bits before it becomes an int: -5 turns into -1, which leaves
        // the box without a choice, and 5000000000 into 99 instead of overflowing the int.
        picker(tableNames(BreadboardParts::resistors()),
               [](const P& p) { return int(std::clamp<std::int64_t>(p.resistanceIndex, -1, 99)); },
               [](P& p, int i) { p.resistanceIndex = i; });
        break;
    case ComponentKind::capacitor: {
        title(QStringLiteral("Kapacita:"));
        picker(tableNames(BreadboardParts::capacitors()),
               [](const P& p) { return int(std::clamp<std::int64_t>(p.capacitanceIndex, -1, 99)); },
               [](P& p, int i) { p.capacitanceIndex = i; });
        reading(readingStyle, [](const P& p, const C& c) {
            const double volts = entry(c.componentVolts, p.id);
            // On a 5 V supply, 4.99 V is 99.8 % and shows as 99 %. The clamp acts on the
            // percentage alone, so the volts beside it can still be negative or above the supply.
            const double percent = std::clamp(volts / c.supplyVoltage() * 100, 0.0, 100.0);
            return QStringLiteral("Napětí: ") + fixed(volts, 2) + QStringLiteral(" V (") +
                   whole(percent) + QStringLiteral(" %)");
        });
        auto* discharge = new QPushButton(QStringLiteral("Vybít na 0 V"));
        discharge->setToolTip(QStringLiteral("Vybít kondenzátor na 0 V"));
        // The charge is read from the circuit, not from the part, so this calls the board directly
        // and not through edit().
        connect(discharge, &QPushButton::clicked, this,
                [this] { m_observer.board().discharge(m_id); });
        m_column->addWidget(discharge, 0, Qt::AlignLeft);
        break;
    }
    case ComponentKind::led:
        title(QStringLiteral("Barva LED:"));
        picker(names(ledColors), [](const P& p) { return indexOf(ledColors, p.ledColor); },
               [](P& p, int i) { p.ledColor = at(ledColors, i); });
        // Both lambdas use the same limit of 0.0005 A, so the colour and the text can't disagree;
        // exactly 0.5 mA still counts as dark, and 0.0123 A shows as 12.3 mA.
        state([](const P& p, const C& c) { return entry(c.ledCurrents, p.id) > 0.0005; },
              [](const P& p, const C& c) {
                  const double current = entry(c.ledCurrents, p.id);
                  return current > 0.0005 ? QStringLiteral("Stav: Svítí (") +
                                                fixed(current * 1000, 1) + QStringLiteral(" mA)")
                                          : QStringLiteral("Stav: Zhasnuto");
              });
        break;
    case ComponentKind::button: {
        title(QStringLiteral("Režim tlačítka:"));
        picker(names(buttonModes), [](const P& p) { return indexOf(buttonModes, p.buttonMode); },
               [](P& p, int i) { p.buttonMode = at(buttonModes, i); });
        auto* toggle = new QCheckBox(QStringLiteral("Sepnuto"));
        toggle->setToolTip(QStringLiteral("Stisknout nebo uvolnit tlačítko"));
        // toggled also fires on setChecked(), so the update below blocks it; otherwise a press
        // coming from the model would be written straight back.
        connect(toggle, &QCheckBox::toggled, this,
                [this](bool on) { edit([on](P& p) { p.isPressed = on; }); });
        m_column->addWidget(toggle);
        m_updates.push_back([toggle](const P& p, const C&) {
            const QSignalBlocker blocker(toggle);
            toggle->setChecked(p.isPressed);
        });
        break;
    }
    case ComponentKind::transistor:
        title(QStringLiteral("Tranzistor NPN"));
        hint(QStringLiteral("Pin 1: Kolektor, Pin 2: Báze, Pin 3: Emitor"));
        onOff(&C::transistorStates, "Stav: Sepnutý", "Stav: Rozepnutý");
        break;
    case ComponentKind::temperature:
        title(QStringLiteral("Teplota (TMP36):"));
        reading(largeStyle, celsius);
        slider(-40, 125, 330, [](const P& p) { return p.temperatureCelsius; },
               [](P& p, double v) { p.temperatureCelsius = v; });
        reading(voutStyle, [](const P& p, const C& c) {
            // 25 °C gives 0.5 + 0.25 = 0.75 V. The supply caps the value first and the floor of
            // 0.1 V comes last, so at -40 °C, or at a supply below the floor, the text says 0.1.
            const double vout =
                std::max(std::min(0.5 + 0.01 * p.temperatureCelsius, c.supplyVoltage()), 0.1);
            return QStringLiteral("Vout = ") + fixed(vout, 3) + QStringLiteral(" V");
        });
        break;
    case ComponentKind::servo:
        title(QStringLiteral("Modelářské servo"));
        hint(QStringLiteral(
            "Pin 1: signál (oranžový) → DIO, Pin 2: +5V (červený), Pin 3: GND (hnědý)"));
        // Searches the map itself instead of calling entry(), so that no angle yet shows as a dash
        // and not as 0°.
        reading(largeStyle, [](const P& p, const C& c) {
            const auto found = c.servoAngles.find(p.id);
            return found == c.servoAngles.end()
                       ? QStringLiteral("Úhel: –")
                       : QStringLiteral("Úhel: ") + whole(found->second) + QStringLiteral("°");
        });
        note("Spusť simulaci – úhel řídí blok Servo (vstup A)");
        break;
    case ComponentKind::dallas:
        title(QStringLiteral("Teploměr Dallas DS18B20"));
        hint(QStringLiteral("Pin 1: GND, Pin 2: DQ (data) → DIO, Pin 3: VDD (+5V). Na DQ patří "
                            "pull-up 4,7 kΩ na +5V."));
        reading(largeStyle, celsius);
        slider(-55, 125, 360, [](const P& p) { return p.temperatureCelsius; },
               [](P& p, double v) { p.temperatureCelsius = v; });
        note("Spusť simulaci – teplotu čte blok DS18B20 (T v desetinách °C)");
        break;
    case ComponentKind::wire:
        title(QStringLiteral("Barva vodiče:"));
        picker(names(wireColors), [](const P& p) { return indexOf(wireColors, p.wireColor); },
               [](P& p, int i) { p.wireColor = at(wireColors, i); });
        break;
    case ComponentKind::potentiometer:
        title(QStringLiteral("Potenciometr 10 kΩ"));
        hint(QStringLiteral("Krajní vývody na GND a +5V, jezdec (prostřední) kabelem na AI."));
        // Handle and label both read effectivePosition(), while the user's move writes position.
        slider(0, 1, 1000, [](const P& p) { return p.effectivePosition(); },
               [](P& p, double v) { p.position = v; });
        reading(readingStyle, [](const P& p, const C&) {
            return QStringLiteral("Jezdec: ") + whole(100 * p.effectivePosition()) +
                   QStringLiteral(" %");
        });
        break;
    case ComponentKind::photoresistor:
        title(QStringLiteral("Fotorezistor"));
        hint(QStringLiteral("S děličem: fotorezistor a rezistor 10 kΩ mezi +5V a GND, jejich "
                            "spoj kabelem na AI."));
        // The slider works in powers of ten: 0 is 1 lux, 2 is 100 and 4 is 10000, so dim and
        // bright light get equal room. The lower limit keeps log10() away from zero and negative
        // numbers; 1e-9 gives -9, which slider() clamps to the left end.
        slider(0, 4, 4000, [](const P& p) { return std::log10(std::max(p.effectiveLux(), 1e-9)); },
               [](P& p, double v) { p.lux = std::pow(10.0, v); });
        reading(readingStyle, [](const P& p, const C&) {
            const double ohms = BreadboardParts::photoresistorOhms(p.effectiveLux());
            const QString resistance = ohms >= 1000
                                           ? fixed(ohms / 1000, 1) + QStringLiteral(" kΩ")
                                           : fixed(ohms, 0) + QStringLiteral(" Ω");
            return whole(p.effectiveLux()) + QStringLiteral(" lx – ") + resistance;
        });
        break;
    case ComponentKind::buzzer:
        title(QStringLiteral("Bzučák (aktivní)"));
        hint(QStringLiteral("+ kabelem na výstup DIO, − na GND. Pípá při log. 1 na výstupu."));
        // The buzzer, the relay and the motor all read activeParts and differ only in their words.
        onOff(&C::activeParts, "Stav: Pípá", "Stav: Ticho");
        break;
    case ComponentKind::dht22:
        title(QStringLiteral("Teploměr a vlhkoměr DHT22 (modul)"));
        hint(QStringLiteral("Pin 1: VCC (+5V), Pin 2: DATA → DIO, Pin 3: GND. Modul má pull-up "
                            "na desce."));
        reading(largeStyle, celsius);
        // 120 degrees over 240 steps makes half a degree each; the humidity slider below moves by
        // one percent.
        slider(-40, 80, 240, [](const P& p) { return p.temperatureCelsius; },
               [](P& p, double v) { p.temperatureCelsius = v; });
        reading(largeStyle, [](const P& p, const C&) {
            return fixed(p.effectiveHumidity(), 0) + QStringLiteral(" % vlhkost");
        });
        slider(0, 100, 100, [](const P& p) { return p.effectiveHumidity(); },
               [](P& p, double v) { p.humidity = v; });
        note("Spusť simulaci – hodnoty čte blok DHT22 (T a H v desetinách)");
        break;
    case ComponentKind::hcsr04:
        title(QStringLiteral("Ultrazvukový dálkoměr HC-SR04"));
        hint(QStringLiteral("VCC na +5V, GND na GND, TRIG a ECHO kabelem na piny podle bloku "
                            "Distance."));
        // One step is one centimetre: step 98 gives 2 + 98 = 100. The same 100 stands in for a
        // missing distance here and in the text below, so both agree before the first move.
        slider(2, 400, 398, [](const P& p) { return p.distance.value_or(100); },
               [](P& p, double v) { p.distance = v; });
        reading(readingStyle, [](const P& p, const C&) {
            return QStringLiteral("Překážka: ") + whole(p.distance.value_or(100)) +
                   QStringLiteral(" cm");
        });
        note("Spusť simulaci – vzdálenost čte blok Distance");
        break;
    // The three displays share one layout and differ in the title and the wiring hint.
    case ComponentKind::lcdModule:
    case ComponentKind::tm1637Module:
    case ComponentKind::oledModule:
        title(kind == ComponentKind::lcdModule      ? QStringLiteral("LCD 16×2 s převodníkem I²C")
              : kind == ComponentKind::tm1637Module ? QStringLiteral("4místný displej TM1637")
                                                    : QStringLiteral("OLED 128×64 (I²C)"));
        hint(kind == ComponentKind::tm1637Module
                 ? QStringLiteral("VCC (+5V), GND, CLK a DIO kabelem na piny podle bloku TM1637.")
                 : QStringLiteral("GND, VCC (+5V), SDA a SCL kabelem na piny I²C desky "
                                  "(ZariZez: D2 a D3)."));
        note("Spusť simulaci – displej ukazuje, co vypisuje program");
        break;
    case ComponentKind::relay:
        title(QStringLiteral("Relé modul"));
        hint(QStringLiteral("IN kabelem na výstup DIO, VCC na +5V, GND na GND. Spíná při log. 1 "
                            "na IN."));
        onOff(&C::activeParts, "Stav: Sepnuto", "Stav: Rozepnuto");
        break;
    case ComponentKind::motor:
        title(QStringLiteral("Stejnosměrný motor"));
        hint(QStringLiteral("Potřebuje velký proud: zapoj ho přes tranzistor (kolektor), přímo z "
                            "výstupu jen pro ukázku."));
        onOff(&C::activeParts, "Stav: Točí se", "Stav: Stojí");
        break;
    }
}

} // namespace tarvik
