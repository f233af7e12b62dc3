#pragma once

#include "breadboard/PlacedComponent.h"
#include "simulator/VirtualBoard.h"

#include <optional>
#include <vector>

class QPainter;

namespace tarvik {

class Breadboard;

/// Everything the drawing of one placed part shows: the part, its selection and the readings
/// of the circuit's last solution that its kind shows. Two equal looks draw the same picture.
struct PartLook {
    PlacedComponent part;
    bool selected = false;
    double ledCurrent = 0;
    /// A capacitor's voltage and the supply it charges towards.
    double volts = 0;
    double supply = 0;
    /// A conducting transistor, a sounding buzzer, a turning motor or a switched relay.
    bool active = false;
    std::optional<double> servoAngle;
    bool displayOn = false;
    /// What the running program shows on a display module; nothing for other kinds.
    std::optional<VirtualBoard::Snapshot> display;

    bool operator==(const PartLook&) const = default;
};

/// The looks of every placed part in list order.
std::vector<PartLook> partLooks(const Breadboard& board, const VirtualBoard::Snapshot& snapshot);

/// Draws one part: its leads, its body and its live state.
void drawComponent(QPainter& painter, const PartLook& look);

/// Draws every placed part of the circuit in list order (later parts over earlier ones);
/// display modules show what the snapshot's program shows.
void drawComponents(QPainter& painter, const Breadboard& board,
                    const VirtualBoard::Snapshot& snapshot);

} // namespace tarvik
