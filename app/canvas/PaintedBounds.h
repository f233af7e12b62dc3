#pragma once

#include <QRect>

class QImage;

namespace tarvik {

/// The smallest rectangle within `area` of a premultiplied ARGB image holding every pixel that
/// is not fully transparent; empty when all of them are.
QRect paintedBounds(const QImage& image, const QRect& area);

} // namespace tarvik
