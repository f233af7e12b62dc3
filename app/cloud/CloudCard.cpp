/*
 * Works out where the parts of a card lie and paints them. layout() is the one source of
 * positions: paint() draws into its rectangles and toolTipAt() tests the pointer against them, so
 * what is seen and what reacts agree as long as both get the same rectangle and font. height()
 * adds up the same constants and font heights, and the layout's rows fill a rectangle of that
 * height exactly.
 */
#include "cloud/CloudCard.h"

#include "cloud/CloudColors.h"
#include "cloud/CloudSymbolPaint.h"
#include "cloud/CloudTexts.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace tarvik {

namespace {

constexpr int iconSize = 14;
constexpr int titleSpacing = 5;
constexpr int dotSize = 8;

QFont titleFont(const QFont& base) {
    QFont font = base;
    font.setWeight(QFont::Medium);
    return font;
}

QFont captionFont(const QFont& base) {
    QFont font = base;
    // A font sized in pixels reports a point size of -1, so it gets 9 points instead of a negative
    // size. A 10-point base gives 8.5.
    font.setPointSizeF(base.pointSizeF() > 0 ? base.pointSizeF() * 0.85 : 9);
    return font;
}

int titleHeight(const QFont& font) {
    return std::max(iconSize, QFontMetrics(titleFont(font)).height());
}

QRect centredIn(const QRect& row, int x, int size) {
    return {x, row.top() + (row.height() - size) / 2, size, size};
}

QPainterPath rounded(const QRectF& rect, qreal radius) {
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

} // namespace

int CloudCard::height(const QFont& font) {
    return padding + previewHeight + spacing + titleHeight(font) + spacing +
           QFontMetrics(captionFont(font)).height() + padding;
}

CloudCard::Layout CloudCard::layout(const QRect& rect, const QFont& font) const {
    Layout out;
    const QRect inner = rect.adjusted(padding, padding, -padding, -padding);
    out.preview = QRect(inner.left(), inner.top(), inner.width(), previewHeight);
    // QRect::bottom() is the last row inside the rectangle, hence the + 1: with the card at y 0
    // the preview covers 6 to 145 and the title starts at 145 + 1 + 6 = 152.
    const QRect title(inner.left(), out.preview.bottom() + 1 + spacing, inner.width(),
                      titleHeight(font));
    out.info = QRect(inner.left(), title.bottom() + 1 + spacing, inner.width(),
                     QFontMetrics(captionFont(font)).height());

    int x = title.left();
    out.status = centredIn(title, x, iconSize);
    x += iconSize + titleSpacing;
    // A number without a colour leaves no gap: the name starts where the dot would be.
    if (cloudColor(project.color)) {
        out.colorDot = centredIn(title, x, dotSize);
        x += dotSize + titleSpacing;
    }
    // The marks after the name keep their place; the name gives way.
    const bool favorite = project.favorite.value_or(false);
    const bool linked = project.shareURL.has_value();
    const int marks =
        (favorite ? iconSize + titleSpacing : 0) + (linked ? iconSize + titleSpacing : 0);
    const QFontMetrics metrics(titleFont(font));
    const QString name = QString::fromStdString(project.name);
    // The row's right edge less what is already placed and what the marks reserve. A card 200 wide
    // has an inner width of 188; without a dot but with both marks the name gets 188 - 19 - 38 =
    // 131. A very narrow card gives 0, not a negative width.
    const int room = std::max(0, title.right() + 1 - x - marks);
    out.shownName = metrics.elidedText(name, Qt::ElideMiddle, room);
    // The name takes only the width of its text, so the marks follow it directly instead of
    // standing at the right edge.
    const int nameWidth = std::min(room, metrics.horizontalAdvance(out.shownName));
    out.name = QRect(x, title.top(), nameWidth, title.height());
    x += nameWidth + titleSpacing;
    if (favorite) {
        out.star = centredIn(title, x, iconSize);
        x += iconSize + titleSpacing;
    }
    if (linked) {
        out.link = centredIn(title, x, iconSize);
    }
    return out;
}

QString CloudCard::infoText() const {
    return QString::fromStdString(project.profile) + QStringLiteral(" · ") +
           relativeDateText(project.updatedAt, now);
}

QString CloudCard::toolTipAt(const QPoint& point, const QRect& rect, const QFont& font) const {
    const Layout parts = layout(rect, font);
    if (parts.link && parts.link->contains(point)) {
        return QStringLiteral("Sdílený odkazem");
    }
    return parts.status.contains(point) ? status.tooltip : QString();
}

void CloudCard::paint(QPainter& painter, const QRect& rect, const QPalette& palette) const {
    const QFont base = painter.font();
    const Layout parts = layout(rect, base);
    const QColor accent = palette.color(QPalette::Highlight);
    const QColor secondary = palette.color(QPalette::PlaceholderText);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (selected) {
        QColor tint = accent;
        tint.setAlphaF(0.08);
        painter.fillPath(rounded(rect, 9), tint);
    }

    const QPainterPath box = rounded(parts.preview, 6);
    painter.fillPath(box, Qt::white);
    // Confines the clip and the image's scaling hint to the preview; the title row lies outside
    // the box and would be clipped away without the matching restore.
    painter.save();
    painter.setClipPath(box);
    if (!image.isNull()) {
        const QRect room = parts.preview.adjusted(6, 6, -6, -6);
        // Small pictures are enlarged too. In a room of 176 × 128 a picture of 400 × 200 becomes
        // 176 × 88 and starts 20 below the room's top.
        const QSize fitted = image.size().scaled(room.size(), Qt::KeepAspectRatio);
        const QRect target(room.left() + (room.width() - fitted.width()) / 2,
                           room.top() + (room.height() - fitted.height()) / 2, fitted.width(),
                           fitted.height());
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, image);
    } else {
        QColor gray(Qt::gray);
        gray.setAlphaF(0.5);
        const QRect placeholder = centredIn(parts.preview, parts.preview.center().x() - 17, 34);
        paintTintedSymbol(painter, QStringLiteral("square.grid.3x3.square"), placeholder, gray);
    }
    // The outline lies along the inside of the box.
    const qreal line = selected ? 3.0 : 1.0;
    QColor frame = selected ? accent : QColor(Qt::gray);
    if (!selected) {
        frame.setAlphaF(0.25);
    }
    painter.setPen(QPen(frame, line));
    painter.setBrush(Qt::NoBrush);
    // A pen is centred on its path, so the path moves in by half the line and its radius shrinks
    // as much: a line of 3 gives an inset of 1.5 and a radius of 4.5. On the box's own edge the
    // clip would cut off the outer half.
    painter.drawPath(rounded(
        QRectF(parts.preview).adjusted(line / 2, line / 2, -line / 2, -line / 2), 6 - line / 2));
    painter.restore();

    paintTintedSymbol(painter, status.symbol, parts.status, status.color(palette));
    if (parts.colorDot) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(*cloudColor(project.color));
        painter.drawEllipse(*parts.colorDot);
    }
    painter.setFont(titleFont(base));
    painter.setPen(palette.color(QPalette::Text));
    painter.drawText(parts.name, Qt::AlignLeft | Qt::AlignVCenter, parts.shownName);
    if (parts.star) {
        paintTintedSymbol(painter, QStringLiteral("star.fill"), *parts.star,
                          cloudColors()[2].color);
    }
    if (parts.link) {
        paintTintedSymbol(painter, QStringLiteral("link"), *parts.link, secondary);
    }
    painter.setFont(captionFont(base));
    painter.setPen(secondary);
    QRect infoRoom = parts.info;
    if (progress) {
        const QRect bar = cloudProgressBarRect(parts.info);
        paintCloudProgressBar(painter, bar, *progress, palette);
        // The bar takes the right of the line and the facts are shortened to what remains.
        infoRoom.setRight(bar.left() - spacing);
    }
    const QString info =
        QFontMetrics(painter.font()).elidedText(infoText(), Qt::ElideRight, infoRoom.width());
    painter.drawText(infoRoom, Qt::AlignLeft | Qt::AlignVCenter, info);
    painter.restore();
}

} // namespace tarvik
