#pragma once

#include <QRect>
#include <QRectF>

class QImage;
class QPainter;

namespace tarvik {

/// Draws the source part of the image into the target as QPainter::drawImage does, in bands of
/// few enough rows that the raster engine blends each itself: from 96 rows on it hands the
/// blend to its worker threads, whose waking costs more than a small blend.
void drawImageInBands(QPainter& painter, const QRectF& target, const QImage& image,
                      const QRect& source);

} // namespace tarvik
