/*
 * Draws one drawing object through a QPainter, choosing the routine by the object's kind. The
 * points arrive ready in the item; attributes are read from the node at each call, with tones of
 * the sheet state standing in for missing pen and font colours. For rectangles and ellipses, live
 * values, when the state has them, act on the stored colours and frame before anything is drawn.
 * The painter's pen, brush and font are not restored afterwards, so each routine sets those it
 * uses.
 */
#include "canvas/GraphicPainter.h"

#include "canvas/GraphicAttributes.h"
#include "canvas/SheetRenderer.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace tarvik {

namespace {

// Base64 text beyond this is not decoded at all, whatever picture it would give.
constexpr qsizetype pictureTextLimit = 64 * 1024 * 1024;

// Formats that decode into pixels; anything else (vector or scriptable formats) is refused.
bool isRasterFormat(const QByteArray& format) {
    // The list holds lower-case names, so the format is lowered before it is compared.
    static const QByteArray formats[] = {"png", "jpeg", "jpg", "bmp", "gif"};
    return std::find(std::begin(formats), std::end(formats), format.toLower()) != std::end(formats);
}

} // namespace

GraphicPainter::GraphicPainter(QPainter& painter, const SheetState& state)
    : m_painter(painter), m_state(state) {}

QFont GraphicPainter::font(const XmlNode& graphic, QFont::Weight weight) {
    QFont font;
    // The size is rounded to whole pixels and kept within 1 to 1000, because QFont takes no pixel
    // size of 0 or less. The default 8 points are 10.67 pixels and become 11.
    const long pixels = std::lround(GraphicAttributes::fontPixelSize(graphic));
    font.setPixelSize(static_cast<int>(std::clamp<long>(pixels, 1, 1000)));
    font.setWeight(weight);
    return font;
}

// Only the first two points count, as opposite corners in any order: (50, 40) and (10, 60) give x
// 10, y 40, width 40, height 20. A single point gives an empty frame at that point.
QRectF GraphicPainter::frame(const std::vector<QPointF>& points) {
    if (points.empty()) {
        return {};
    }
    if (points.size() == 1) {
        return {points.front(), QSizeF()};
    }
    return QRectF(points[0], points[1]).normalized();
}

std::optional<QImage> GraphicPainter::decodePicture(const QByteArray& base64) {
    if (base64.size() > pictureTextLimit) {
        return std::nullopt;
    }
    QByteArray bytes = QByteArray::fromBase64(base64);
    // The buffer works directly on bytes, so bytes has to outlive both the buffer and the reader.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    // size() asks for the dimensions without reading the picture, so format and area are checked
    // before read() allocates the pixels.
    const QSize size = reader.size();
    // The area is computed in 64 bits: 50000 x 50000 is 2.5 billion, more than a 32-bit int holds.
    if (!isRasterFormat(reader.format()) || !size.isValid() ||
        static_cast<qint64>(size.width()) * size.height() > pictureAreaLimit) {
        return std::nullopt;
    }
    QImage image = reader.read();
    if (image.isNull()) {
        return std::nullopt;
    }
    return image;
}

void GraphicPainter::paint(const GraphicsGeometry::Item& item) const {
    const QvnGraphic& graphic = item.graphic;
    const std::vector<QPointF>& points = item.points;
    const std::optional<GraphicKind> kind = GraphicAttributes::kind(*graphic.node);
    // The routines below rely on at least one point, as points.front() does.
    if (!kind || points.empty()) {
        return;
    }
    switch (*kind) {
    case GraphicKind::line:
        m_painter.setPen(
            sheetPen(GraphicAttributes::penColor(*graphic.node, m_state.tone(0.92, 0.12)),
                     GraphicAttributes::penWidth(*graphic.node)));
        m_painter.setBrush(Qt::NoBrush);
        m_painter.drawPolyline(QPolygonF(QList<QPointF>(points.begin(), points.end())));
        break;
    case GraphicKind::rectangle:
    case GraphicKind::ellipse:
        paintShape(graphic, points, *kind == GraphicKind::ellipse);
        break;
    case GraphicKind::text:
        paintText(graphic, points.front());
        break;
    case GraphicKind::button:
        paintButton(graphic, frame(points));
        break;
    }
}

void GraphicPainter::paintShape(const QvnGraphic& graphic, const std::vector<QPointF>& points,
                                bool ellipse) const {
    const XmlNode& node = *graphic.node;
    // The stored colours are gathered first, because liveColors() returns them while the binding
    // is off.
    GraphicAttributes::LiveColors colors{
        GraphicAttributes::penColor(node, m_state.tone(0.92, 0.12)),
        GraphicAttributes::brushColor(node), GraphicAttributes::isHollow(node)};
    QRectF shape = frame(points);
    if (m_state.live != nullptr) {
        colors = GraphicAttributes::liveColors(node, colors, *m_state.live);
        shape = GraphicAttributes::liveFrame(node, shape, *m_state.live);
    }
    QPainterPath path;
    if (ellipse) {
        path.addEllipse(shape);
    } else {
        path.addRect(shape);
    }
    const XmlNodePtr picture = node.child("PICTURE");
    const XmlNodePtr data = picture ? picture->child("DATA") : nullptr;
    const std::optional<QImage> image =
        data && data->text ? decodePicture(QByteArray::fromStdString(*data->text)) : std::nullopt;
    // A decoded picture takes the place of the fill, also in a hollow shape, and is stretched to
    // the shape's frame. Without a picture, or when decoding fails, the brush applies.
    if (image) {
        m_painter.drawImage(shape, *image);
    } else if (!colors.hollow) {
        m_painter.fillPath(path, colors.brush);
    }
    // The outline comes last so that it lies over the fill or picture. Without NoBrush, drawPath()
    // would also fill the path with whatever brush the painter still has.
    m_painter.setBrush(Qt::NoBrush);
    m_painter.setPen(sheetPen(colors.pen, GraphicAttributes::penWidth(node)));
    m_painter.drawPath(path);
}

void GraphicPainter::paintText(const QvnGraphic& graphic, const QPointF& origin) const {
    const XmlNode& node = *graphic.node;
    QFont textFont = font(node, GraphicAttributes::isBold(node) ? QFont::Bold : QFont::Normal);
    textFont.setItalic(GraphicAttributes::isItalic(node));
    m_painter.setFont(textFont);
    m_painter.setPen(GraphicAttributes::fontColor(node, m_state.tone(0.92, 0.12)));
    const QString text = GraphicAttributes::editableText(GraphicAttributes::text(node));
    // drawText() clips to this box, so it is made far larger than ordinary texts. Without a wrap
    // flag, lines break only at line feeds.
    m_painter.drawText(QRectF(origin, QSizeF(100000, 100000)), Qt::AlignLeft | Qt::AlignTop, text);
}

void GraphicPainter::paintButton(const QvnGraphic& graphic, const QRectF& frame) const {
    const XmlNode& node = *graphic.node;
    // Outline and fill come from the sheet's tones, not from the object's own pen and brush.
    m_painter.setPen(sheetPen(m_state.tone(0.32, 0.78), 1));
    m_painter.setBrush(m_state.tone(0.25, 0.93));
    m_painter.drawRoundedRect(frame, 5, 5);
    m_painter.setFont(font(node, QFont::Medium));
    m_painter.setPen(m_state.tone(0.92, 0.12));
    drawAnchoredText(m_painter, frame.center(), Qt::AlignCenter,
                     GraphicAttributes::editableText(GraphicAttributes::text(node)));
}

} // namespace tarvik
