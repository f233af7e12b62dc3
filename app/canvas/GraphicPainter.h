#pragma once

#include "canvas/GraphicsGeometry.h"
#include "canvas/SheetRenderer.h"
#include "project/QvnGraphic.h"

#include <QByteArray>
#include <QFont>
#include <QImage>
#include <QRectF>

#include <optional>
#include <vector>

class QPainter;

namespace tarvik {

/// Paints one drawing object of a page: a line, rectangle, ellipse, text or button, with its
/// picture and, with live values, the colours and size its bindings give it.
class GraphicPainter {
public:
    /// Pictures larger than this many pixels are not shown.
    static constexpr qint64 pictureAreaLimit = 4096LL * 4096LL;

    /// Both must outlive the painter.
    GraphicPainter(QPainter& painter, const SheetState& state);

    void paint(const GraphicsGeometry::Item& item) const;

    /// The rectangle the first two points span; the first point alone gives an empty one.
    static QRectF frame(const std::vector<QPointF>& points);
    /// The picture of Base64 text, characters outside the alphabet skipped; only raster
    /// formats within the size limit, none for anything else.
    static std::optional<QImage> decodePicture(const QByteArray& base64);

private:
    void paintShape(const QvnGraphic& graphic, const std::vector<QPointF>& points,
                    bool ellipse) const;
    void paintText(const QvnGraphic& graphic, const QPointF& origin) const;
    void paintButton(const QvnGraphic& graphic, const QRectF& frame) const;
    /// The FONT size in whole pixels with its weight.
    static QFont font(const XmlNode& graphic, QFont::Weight weight);

    QPainter& m_painter;
    const SheetState& m_state;
};

} // namespace tarvik
