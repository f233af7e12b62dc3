/*
 * Builds the strip of board-pin chips from the breadboard's circuit and a simulator snapshot, and
 * turns a tap on a chip into changes of the board's selection. pinChips() makes each chip through
 * chipFor(), which fills in the source, label, cable, selection and hint, and then adds the
 * colour, lit state and, for digital and analog pins, the role. Chips are copies of the state at
 * that moment, so they must be rebuilt after the board or snapshot changes. tapPinChip() decides
 * by what the chip holds, not by asking the board again.
 */
#include "breadboard/BreadboardPinChips.h"

#include <QGuiApplication>
#include <QPalette>

#include <algorithm>

namespace tarvik {

namespace {

// Gives nothing both for an index outside the list and for a slot that holds no value, so callers
// can pass pin and channel numbers without checking the list's length.
template <typename T> std::optional<T> entry(const std::vector<std::optional<T>>& list, int at) {
    if (at < 0 || at >= static_cast<int>(list.size())) {
        return std::nullopt;
    }
    return list[static_cast<std::size_t>(at)];
}

// Fills in the part common to all chips; colour, lit state and role keep their defaults until the
// caller sets them. When several cables belong to the source, the first in the circuit's list is
// taken.
PinChip chipFor(const Breadboard& board, PlcPinSource source, QString label) {
    const BreadboardCircuit& circuit = board.circuit();
    PinChip chip;
    chip.source = source;
    chip.label = std::move(label);
    const auto& cables = circuit.cables;
    const auto cable = std::find_if(cables.begin(), cables.end(), [&](const PlcCable& c) {
        return cableBelongs(c, source, circuit.pinout);
    });
    if (cable != cables.end()) {
        chip.cable = *cable;
    }
    chip.selected = board.pendingPlcPin() == source;
    chip.hint =
        chip.label + (chip.cable ? QStringLiteral(" – zapojeno do pole. Klikni pro výběr/přesun.")
                                 : QStringLiteral(" – klikni a vlož do libovolné dírky v poli."));
    return chip;
}

// The order of the branches decides the colour: an SDA or SCL pin is teal even when it is also
// driven, and an output or DAC value wins over an input. A DAC channel holding 0 still makes the
// pin red, but unlit.
void colourDigital(PinChip& chip, int pin, const BoardPinout& pinout,
                   const VirtualBoard::Snapshot& levels, const VirtualBoard::Snapshot& snapshot) {
    const std::optional<bool> out = entry(levels.dout, pin);
    const std::optional<bool> in = entry(levels.di, pin);
    std::optional<std::int16_t> dac;
    if (const auto it = pinout.dacChannel.find(pin); it != pinout.dacChannel.end()) {
        dac = entry(snapshot.ao, it->second);
    }
    // Comparing with true needs a value that is set and on, whereas the branches below that test
    // the optional itself ask just whether a value exists. An output that is off is therefore red
    // and unlit.
    const bool active = out == true || in == true || (dac && *dac > 0);
    if (pinout.sda == pin || pinout.scl == pin) {
        chip.color = PinChipColor::teal;
        chip.lit = active;
    } else if (out || dac) {
        chip.color = PinChipColor::red;
        chip.lit = active;
    } else if (in) {
        chip.color = PinChipColor::green;
        chip.lit = *in;
    } else {
        chip.color =
            pinout.sharedAnalogPins.contains(pin) ? PinChipColor::purple : PinChipColor::gray;
    }
}

// Passing both end iterators makes groups of different length unequal. Cable, selection and
// colours are ignored, since those can change on the same chip.
bool sameGroup(const std::vector<PinChip>& a, const std::vector<PinChip>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const PinChip& x, const PinChip& y) {
                          return x.source == y.source && x.label == y.label;
                      });
}

} // namespace

bool PinChipRow::samePins(const PinChipRow& other) const {
    return sameGroup(power, other.power) && sameGroup(digital, other.digital) &&
           sameGroup(analog, other.analog);
}

std::vector<PinChip> PinChipRow::all() const {
    std::vector<PinChip> chips = power;
    chips.insert(chips.end(), digital.begin(), digital.end());
    chips.insert(chips.end(), analog.begin(), analog.end());
    return chips;
}

// The sharing rule works one way: if pin 14 shares channel 0, a cable from analog input 0 belongs
// to digital pin 14, but a cable from digital pin 14 does not belong to analog input 0.
bool cableBelongs(const PlcCable& cable, const PlcPinSource& source, const BoardPinout& pinout) {
    if (cable.source == source) {
        return true;
    }
    if (source.kind != PlcPinSource::Kind::dio || cable.source.kind != PlcPinSource::Kind::ai) {
        return false;
    }
    const auto it = pinout.sharedAnalogPins.find(static_cast<int>(source.number));
    return it != pinout.sharedAnalogPins.end() && it->second == cable.source.number;
}

PinChipRow pinChips(const Breadboard& board, const VirtualBoard::Snapshot& snapshot) {
    const BoardPinout& pinout = board.circuit().pinout;
    PinChipRow row;
    PinChip supply = chipFor(board, PlcPinSource::vcc(), QString::fromStdString(pinout.supply));
    supply.color = PinChipColor::red;
    supply.lit = true;
    row.power.push_back(supply);
    PinChip ground = chipFor(board, PlcPinSource::gnd(), QStringLiteral("GND"));
    ground.color = PinChipColor::black;
    ground.lit = true;
    row.power.push_back(ground);

    // Digital chips take their input and output states from these per-pin levels, while DAC and
    // analog values are still read by channel from the original snapshot.
    const VirtualBoard::Snapshot levels = pinout.pinLevels(snapshot);
    for (const BoardPinout::Pin& pin : pinout.pins) {
        PinChip chip =
            chipFor(board, PlcPinSource::dio(pin.number), QString::fromStdString(pin.label));
        colourDigital(chip, pin.number, pinout, levels, snapshot);
        chip.role = QString::fromStdString(pin.roleTexts(pinout));
        row.digital.push_back(chip);
    }
    // For this board the analog group stays empty.
    if (pinout.name == BoardPinout::microbit().name) {
        return row;
    }
    for (const BoardPinout::AnalogInput& input : pinout.analog) {
        const bool shared =
            std::any_of(pinout.sharedAnalogPins.begin(), pinout.sharedAnalogPins.end(),
                        [&](const auto& p) { return p.second == input.channel; });
        // A shared channel is left to the digital chip of its pin, which also picks up the
        // channel's cables through cableBelongs(); a second chip would show the same pin twice.
        if (shared) {
            continue;
        }
        PinChip chip =
            chipFor(board, PlcPinSource::ai(input.channel), QString::fromStdString(input.label));
        chip.color = PinChipColor::purple;
        // Lit means that the channel has a reading, and a reading of 0 counts.
        chip.lit = entry(snapshot.ai, input.channel).has_value();
        chip.role = QStringLiteral("Analogový vstup AI%1 (%2)").arg(input.channel).arg(chip.label);
        row.analog.push_back(chip);
    }
    return row;
}

// The pending test comes first, so tapping a selected chip cancels it even when it also has a
// cable.
void tapPinChip(Breadboard& board, const PinChip& chip) {
    if (chip.selected) {
        board.setPendingPlcPin(std::nullopt);
    } else if (chip.cable) {
        board.setSelectedCableID(chip.cable->id);
        // Clears the component selection so that the cable is the one thing selected.
        board.setSelectedComponentID(std::nullopt);
    } else {
        board.setPendingPlcPin(chip.source);
        if (board.activeTool()) {
            board.setActiveTool(std::nullopt);
        }
        // A new pending board pin also drops the active tool and the pending first pin, so the
        // next click is not taken for a placement begun earlier.
        board.setPendingPin1(std::nullopt);
    }
}

QString pendingPinName(const PlcPinSource& source, const BoardPinout& pinout) {
    switch (source.kind) {
    case PlcPinSource::Kind::dio:
        return QString::fromStdString(pinout.pinLabel(static_cast<int>(source.number)));
    case PlcPinSource::Kind::ai:
        return QString::fromStdString(pinout.analogLabel(static_cast<int>(source.number)));
    case PlcPinSource::Kind::vcc:
        return QString::fromStdString(pinout.supply);
    case PlcPinSource::Kind::gnd:
        break;
    }
    // Ground ends up here and uses the source's own label, as the pinout is not asked for a ground
    // name.
    return QString::fromStdString(source.label());
}

QColor pinChipColor(PinChipColor color) {
    switch (color) {
    case PinChipColor::red:
        return QColor(220, 40, 40);
    case PinChipColor::black:
        // The primary text colour: black would vanish on the dark appearance's chips.
        return QGuiApplication::palette().color(QPalette::WindowText);
    case PinChipColor::teal:
        return QColor(0, 150, 150);
    case PinChipColor::green:
        return QColor(30, 160, 60);
    case PinChipColor::purple:
        return QColor(140, 60, 200);
    case PinChipColor::gray:
        break;
    }
    return QColor(140, 140, 140);
}

} // namespace tarvik
