#pragma once

#include "simulator/VirtualBoard.h"

#include <QPointF>

#include <array>
#include <optional>

class QPainter;

namespace tarvik {

struct PlacedComponent;

/// A servo with its horn turned to the solved angle (straight up and "–" without one).
void drawServo(QPainter& painter, std::optional<double> angle, bool selected,
               const std::array<QPointF, 3>& pins);
/// A photoresistor with its light level.
void drawPhotoresistor(QPainter& painter, bool selected, const std::array<QPointF, 2>& pins,
                       double lux);
/// A relay module with its switched state.
void drawRelay(QPainter& painter, bool switched, bool selected,
               const std::array<QPointF, 3>& pins);
/// A four-pin module with what the running program shows on it; nothing unless it has four
/// holes.
void drawModule(QPainter& painter, const PlacedComponent& component, bool displayOn,
                bool selected, const VirtualBoard::Snapshot& snapshot);

} // namespace tarvik
