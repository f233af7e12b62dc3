#pragma once

#include <QPixmap>
#include <QRectF>
#include <QSizeF>

#include <vector>

class QPainter;

namespace tarvik {

/// The still picture of the ZariZez board under its live overlays: the circuit board with its
/// modules, sockets, switches, LEDs, buttons, knobs and sensors and the labels naming their
/// pins. Drawn in board units of 917 x 558, scaled uniformly to the width it is given.
class ZariZezArtwork {
public:
    static constexpr QSizeF units{917, 558};

    /// Draws the picture over an area of that size at the painter's origin.
    static void draw(QPainter& painter, QSizeF size);
    /// The picture at that size and device-pixel ratio, drawn once and then kept.
    static QPixmap cached(QSizeF size, double devicePixelRatio);

    /// Levers of a DIP switch bank of that size.
    static int leverCount(QSizeF bank);
    /// Levers of a DIP switch bank: one rectangle each.
    static std::vector<QRectF> levers(const QRectF& bank);
};

} // namespace tarvik
