#pragma once

#include <QColor>
#include <QRect>
#include <QString>

class QPainter;

namespace tarvik {

/// Draws the named symbol into the rectangle in one colour (the drawings are gray outlines).
void paintTintedSymbol(QPainter& painter, const QString& name, const QRect& rect,
                       const QColor& color);

} // namespace tarvik
