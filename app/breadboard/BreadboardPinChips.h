#pragma once

#include "breadboard/Breadboard.h"

#include <QColor>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace tarvik {

/// How a chip of the board-pin strip is coloured.
enum class PinChipColor { red, black, teal, green, purple, gray };

/// One connection point of the board as the strip shows it, worked out on every redraw.
struct PinChip {
    PlcPinSource source;
    QString label;
    PinChipColor color = PinChipColor::gray;
    /// The pin is active at this moment.
    bool lit = false;
    /// The first cable plugged from this source.
    std::optional<PlcCable> cable;
    /// The source is the board's pending board pin.
    bool selected = false;
    /// The plug-in hint, and what the pin does on the board (empty when not known).
    QString hint;
    QString role;

    bool operator==(const PinChip&) const = default;
};

/// The strip's chips in their three groups, shown with dividers between them.
struct PinChipRow {
    std::vector<PinChip> power;
    std::vector<PinChip> digital;
    std::vector<PinChip> analog;

    /// Whether the other row shows the same pins in the same places: then the same chips can
    /// show it, with only their looks changed.
    bool samePins(const PinChipRow& other) const;
    /// The chips of all groups in the order the strip shows them.
    std::vector<PinChip> all() const;
};

/// The chips for the board the breadboard is attached to, lit by the snapshot; a digital chip
/// also says what its pin does on the board.
PinChipRow pinChips(const Breadboard& board, const VirtualBoard::Snapshot& snapshot);
/// Whether the cable is plugged from the source (a pin also reaches the analog input it shares).
bool cableBelongs(const PlcCable& cable, const PlcPinSource& source, const BoardPinout& pinout);
/// A tap on a chip: cancels its pending pin, selects its cable or makes it the pending pin.
void tapPinChip(Breadboard& board, const PinChip& chip);
/// The name of a pending board pin as the strip's header shows it.
QString pendingPinName(const PlcPinSource& source, const BoardPinout& pinout);
QColor pinChipColor(PinChipColor color);

} // namespace tarvik
