#pragma once

#include <QColor>
#include <QRect>
#include <QString>

class QPalette;

class QPainter;

namespace tarvik {

/// Draws the named symbol into the rectangle in one colour (the drawings are gray outlines).
void paintTintedSymbol(QPainter& painter, const QString& name, const QRect& rect,
                       const QColor& color);

/// Where a transfer's small bar goes in a line of text: at its right end, vertically centred.
QRect cloudProgressBarRect(const QRect& line);
/// A transfer's small bar, filled to the fraction (0 to 1) in the accent colour.
void paintCloudProgressBar(QPainter& painter, const QRect& rect, double fraction,
                           const QPalette& palette);

} // namespace tarvik
