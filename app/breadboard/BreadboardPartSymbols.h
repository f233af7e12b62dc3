#pragma once

class QPainter;

namespace tarvik {

class Breadboard;

/// Draws every placed part of the circuit in list order (later parts over earlier ones): its
/// leads, its body and its live state from the circuit's last solution.
void drawComponents(QPainter& painter, const Breadboard& board);

} // namespace tarvik
