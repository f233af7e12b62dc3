/*
 * Measures how well a widget reads from its rendered pixels, not from its palette. The widget's
 * area is cut out of a picture of its whole window, the most frequent colour there is the
 * background, and the highest contrast ratio of a pixel against it is the result. The dark
 * appearance is set for the whole application, so it also reaches widgets the test did not make.
 */
#include "TextContrast.h"

#include "shell/Appearance.h"

#include <QApplication>
#include <QImage>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <map>

namespace tarvik::test {

namespace {

double channel(double value) {
    return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

// The weights add up to 1, so black gives 0 and white 1, which makes 1.05 / 0.05 = 21 the highest
// ratio.
double luminance(const QColor& color) {
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) +
           0.0722 * channel(color.blueF());
}

QImage place(QWidget& widget) {
    QWidget* window = widget.window();
    const QImage whole = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const qreal ratio = whole.devicePixelRatio();
    const QRect area(widget.mapTo(window, QPoint(0, 0)), widget.size());
    // The picture is in device pixels, the geometry in logical ones: at a ratio of 2, a widget at
    // x 10 and 30 wide is cut at 20, 60 wide.
    const QRect pixels(QPoint(qRound(area.x() * ratio), qRound(area.y() * ratio)),
                       QSize(qRound(area.width() * ratio), qRound(area.height() * ratio)));
    // Without the clipping, copy would fill the part outside the window with pixels that then
    // count as colours.
    return whole.copy(pixels.intersected(whole.rect()));
}

QColor mostFrequent(const QImage& image) {
    std::map<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            ++counts[image.pixel(x, y)];
        }
    }
    const auto most = std::max_element(counts.begin(), counts.end(), [](const auto& a,
                                                                         const auto& b) {
        return a.second < b.second;
    });
    return most == counts.end() ? QColor() : QColor(most->first);
}

} // namespace

DarkAppearance::DarkAppearance() {
    Appearance::apply(AppAppearance::dark);
    QApplication::processEvents();
}

DarkAppearance::~DarkAppearance() {
    Appearance::apply(AppAppearance::light);
}

double contrastRatio(const QColor& a, const QColor& b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor backgroundAt(QWidget& widget) {
    return mostFrequent(place(widget));
}

namespace {

double bestContrast(const QImage& image, bool plainOnly) {
    const QColor background = mostFrequent(image);
    double best = 1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel(image.pixel(x, y));
            // A grey has saturation 0; (100, 90, 90) has 0.1 and still counts, (100, 80, 80) has
            // 0.2 and does not.
            if (!plainOnly || pixel.hsvSaturationF() < 0.15) {
                best = std::max(best, contrastRatio(background, pixel));
            }
        }
    }
    return best;
}

} // namespace

double textContrast(QWidget& text) {
    return bestContrast(place(text), false);
}

double textContrast(const QImage& picture, const QRect& area) {
    return bestContrast(picture.copy(area).convertToFormat(QImage::Format_RGB32), false);
}

double plainContrast(QWidget& symbol) {
    return bestContrast(place(symbol), true);
}

} // namespace tarvik::test
