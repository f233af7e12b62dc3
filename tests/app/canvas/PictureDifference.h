#pragma once

#include <QImage>

namespace tarvik::test {

/// The largest difference of any channel between two pictures of one size.
int largestDifference(const QImage& a, const QImage& b);

/// An opacity the raster engine rounds to full: the pixels stay those of an opaque painter, but
/// every painter that copies ready pictures paints directly instead.
constexpr qreal directOpacity = 0.9999;

/// A device of `size` units at that ratio, filled with the page colour.
QImage picture(QSize size, qreal ratio);

} // namespace tarvik::test
