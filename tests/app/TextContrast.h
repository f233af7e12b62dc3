#pragma once

#include <QColor>
#include <QImage>
#include <QRect>

class QWidget;

namespace tarvik::test {

/// The contrast ratio of two colours as readability guidelines define it: 1 for equal
/// colours, 21 for black on white; text needs at least 4.5.
double contrastRatio(const QColor& a, const QColor& b);

/// How well the text of a shown widget reads where it stands in its window: the widget's
/// place is grabbed from the whole window (so a card or panel behind it counts), its most
/// frequent colour is taken as the background and the pixel that differs from it most as the
/// text.
double textContrast(QWidget& text);
/// The same for an area of a picture, in its pixels.
double textContrast(const QImage& picture, const QRect& area);

/// As textContrast, counting only pixels without a hue of their own (greys, black, white): how
/// well the plain part of a symbol with a coloured badge reads.
double plainContrast(QWidget& symbol);

/// The dark appearance for the lifetime of a test, the light one again after it. Widgets
/// made before it are switched over as a user switches them.
struct DarkAppearance {
    DarkAppearance();
    ~DarkAppearance();
    DarkAppearance(const DarkAppearance&) = delete;
    DarkAppearance& operator=(const DarkAppearance&) = delete;
};

/// The most frequent colour of the widget's place in its window.
QColor backgroundAt(QWidget& widget);

} // namespace tarvik::test
