#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QSize>
#include <QString>

namespace tarvik {

/// The icon of a named symbol ("sun.max", "moon" ...): the SVG file of that name in the
/// resources' icons folder; a null icon when there is none.
QIcon symbolIcon(const QString& name);
/// The same symbol drawn into an image of that size (ARGB32 premultiplied). It goes through no
/// pixmap, so that painting off the GUI thread may ask for it; a null image when there is none.
QImage symbolImage(const QString& name, const QSize& size);
/// That image with every drawn pixel in one colour, keeping its coverage.
QImage tintedSymbolImage(const QString& name, const QSize& size, const QColor& color);

} // namespace tarvik
