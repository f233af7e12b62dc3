#pragma once

#include <QColor>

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
