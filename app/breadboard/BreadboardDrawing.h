#pragma once

#include "breadboard/BreadboardGeometry.h"

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QRectF>
#include <QString>

class QPainter;

namespace tarvik {

/// Small drawing helpers shared by the breadboard's board, part and cable drawings.
namespace BreadboardDrawing {

QPointF toPoint(const BreadboardPoint& point);
QPointF holePoint(const BreadboardHole& hole);
/// The system font, or the fixed-width one, at a size in points of the surface.
QFont surfaceFont(double pixelSize, QFont::Weight weight = QFont::Bold, bool fixedWidth = false);
/// Text placed by `alignment` (left, right or centred; top or centred) on the anchor.
void anchoredText(QPainter& painter, const QString& text, QPointF anchor, const QFont& font,
                  const QColor& color, Qt::Alignment alignment = Qt::AlignCenter);
/// Text in the system font at `pixelSize`, centred on the anchor.
void centredText(QPainter& painter, const QString& text, QPointF anchor, double pixelSize,
                 const QColor& color, QFont::Weight weight = QFont::Bold);
/// A filled rounded rectangle, optionally stroked.
void roundedRect(QPainter& painter, const QRectF& rect, double radius, const QColor& fill);
/// A soft round glow or shadow of `radius` around a circle of `innerRadius`, at `color`'s
/// opacity at the circle's edge, fading to nothing.
void glow(QPainter& painter, QPointF centre, double innerRadius, double radius, const QColor& color);

/// A symbol of our icon set, `size` points square, centred on the anchor and tinted in one colour;
/// nothing when the set lacks it.
void tintedSymbol(QPainter& painter, const QString& name, QPointF anchor, double size,
                  const QColor& color);

} // namespace BreadboardDrawing

} // namespace tarvik
