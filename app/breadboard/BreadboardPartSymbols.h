#pragma once

#include "simulator/VirtualBoard.h"

class QPainter;

namespace tarvik {

class Breadboard;

/// Draws every placed part of the circuit in list order (later parts over earlier ones): its
/// leads, its body and its live state from the circuit's last solution; display modules show
/// what the snapshot's program shows.
void drawComponents(QPainter& painter, const Breadboard& board,
                    const VirtualBoard::Snapshot& snapshot);

} // namespace tarvik
