/*
 * Derives the fonts, grey colour and labels of the connection windows from the application's font
 * and a widget's palette. Sizes are factors of the font's point size, read on each call: at 10 pt
 * the caption is 8.5 pt.
 */
#include "connection/TextStyles.h"

#include <QApplication>
#include <QFontDatabase>
#include <QLabel>
#include <QPalette>

namespace tarvik::TextStyles {

namespace {

QFont scaled(double factor, QFont::Weight weight = QFont::Normal) {
    QFont font = QApplication::font();
    font.setPointSizeF(font.pointSizeF() * factor);
    font.setWeight(weight);
    return font;
}

} // namespace

QFont headline() {
    return scaled(1.1, QFont::DemiBold);
}

QFont callout() {
    return scaled(0.95);
}

QFont caption() {
    return scaled(0.85);
}

QFont caption2() {
    return scaled(0.78);
}

QFont subheadline() {
    return scaled(0.92);
}

// The family comes from the system's fixed font and the size from caption(), so a change of that
// factor applies here too.
QFont monospaced(bool semibold) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(caption().pointSizeF());
    font.setWeight(semibold ? QFont::DemiBold : QFont::Normal);
    return font;
}

QColor secondary(const QWidget& widget) {
    return widget.palette().color(QPalette::PlaceholderText);
}

QLabel* label(const QString& text, const QFont& font, bool secondaryColour, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(font);
    label->setWordWrap(true);
    // Without this QLabel would render a text that looks like markup.
    label->setTextFormat(Qt::PlainText);
    // The role, not the colour it has now, so that the label follows a switch of appearance.
    if (secondaryColour) {
        label->setForegroundRole(QPalette::PlaceholderText);
    }
    return label;
}

} // namespace tarvik::TextStyles
