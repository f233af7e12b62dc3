#pragma once

#include "shell/PaperSize.h"

#include <QRectF>
#include <QSizeF>
#include <QTransform>

namespace tarvik {

/// Where one project page goes on a landscape sheet of paper: the header line at the top
/// margin, the drawing below it, scaled to fit but never enlarged more than 1.5 times.
struct PrintLayout {
    static constexpr double margin = 28;
    static constexpr double headerHeight = 16;
    static constexpr double headerGap = 6;
    static constexpr double contentPadding = 10;
    static constexpr double largestScale = 1.5;
    /// The two margins and the header line with its gap.
    static constexpr double reservedHeight = 78;

    /// The page area drawn: the content grown by 10, or 100 x 100 at the origin when empty.
    QRectF content;
    double scale = 1;

    /// The layout of content with these bounds (null for an empty page) on that paper.
    static PrintLayout forBounds(const QRectF& bounds, const QSizeF& paper);
    /// Width x height in points of a paper size, landscape.
    static QSizeF paperPoints(PaperSize size);
    /// Maps a paper page onto a device page, keeping proportions: scaled to fit and centred,
    /// turned by 90 degrees when the device page is portrait.
    static QTransform fitOnto(const QSizeF& paper, const QSizeF& device);

    /// The drawing's rectangle on the paper.
    QRectF drawingRect() const;
};

} // namespace tarvik
