#pragma once

#include <QColor>
#include <QSizeF>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

class QPainter;
class QPainterPath;
class QRectF;

namespace tarvik {

/// The drawn BBC micro:bit V2: board, LED matrix, microphone and speaker marks and the edge
/// connector with the ring pins' states. It only draws; the clickable parts are laid over it.
struct MicrobitArtwork {
    /// Brightness 0-255 of the 25 LEDs row by row; a missing entry is dark.
    std::vector<std::uint8_t> matrix;
    bool micActive = false;
    bool speakerActive = false;
    std::array<std::optional<double>, 3> ringOutLevels;
    std::array<std::optional<bool>, 3> ringInStates;
    std::array<std::optional<std::int16_t>, 3> ringAnalog;

    /// The natural size of the drawing in points.
    static constexpr QSizeF size{344, 280};
    /// Centres of the ring pins' holes in the 344 x 280 area.
    static constexpr std::array<double, 5> padCenters{44, 108, 172, 236, 300};

    static QColor boardColor();
    static QColor gold();
    static QColor darkGold();
    /// A lit LED's body at brightness `b` 0-1.
    static QColor ledBody(double b);
    /// The red ring's opacity around a pad driven at `level`.
    static double ringOpacity(double level) { return 0.45 + 0.55 * level; }

    /// Draws the board into an area of that size at the painter's origin.
    void paint(QPainter& painter, QSizeF area) const;
};

/// A rectangle with its own radius per corner: top left, top right, bottom right, bottom left.
QPainterPath roundedRect(const QRectF& rect, double topLeft, double topRight, double bottomRight,
                         double bottomLeft);

} // namespace tarvik
