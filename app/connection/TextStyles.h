#pragma once

#include <QColor>
#include <QFont>

class QLabel;
class QWidget;

namespace tarvik {

/// The text styles of the connection windows, from the application's font.
namespace TextStyles {

QFont headline();
QFont callout();
QFont caption();
/// Smaller than the caption: marks and second lines.
QFont caption2();
/// Between the callout and the body text.
QFont subheadline();
/// Monospaced, at the caption's size; semibold when asked.
QFont monospaced(bool semibold = false);
/// The secondary (grey) text colour of the widget's palette.
QColor secondary(const QWidget& widget);
/// A wrapping label in that font; `secondaryColour` greys it.
QLabel* label(const QString& text, const QFont& font, bool secondaryColour = false,
              QWidget* parent = nullptr);

} // namespace TextStyles

} // namespace tarvik
