#pragma once

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QPointF>

class QPainter;
class QWidget;

/// Drawing helpers the painted board sections share.
namespace tarvik::BoardPaint {

/// The board's small print: the widget's font family at about that size in points.
QFont font(const QWidget& widget, double size, bool bold = false, bool monospaced = false);
/// A glow around a round or square mark: a soft halo `radius` beyond the mark's half size.
void glow(QPainter& painter, QPointF center, double halfSize, double radius, QColor color);
/// A bundled symbol drawn in one colour at that size.
QPixmap symbol(const QString& name, QColor color, int size);
/// The secondary text colour of the widget's palette.
QColor secondary(const QWidget& widget);

} // namespace tarvik::BoardPaint
