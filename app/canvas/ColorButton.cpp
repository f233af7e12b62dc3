/*
 * Keeps the caption equal to the colour's upper-case name and passes a dialog choice through
 * setColor, so a pick and a call from outside act alike.
 */
#include "canvas/ColorButton.h"

#include <QColorDialog>

namespace tarvik {

ColorButton::ColorButton(const QColor& color, QWidget* parent)
    : QPushButton(parent), m_color(color) {
    setText(m_color.name().toUpper());
    connect(this, &QPushButton::clicked, this, [this] {
        const QColor chosen = QColorDialog::getColor(m_color, this, text());
        // A cancelled dialog returns an invalid colour, which must not replace the current one.
        if (chosen.isValid()) {
            setColor(chosen);
        }
    });
}

void ColorButton::setColor(const QColor& color) {
    const bool changed = color != m_color;
    m_color = color;
    setText(m_color.name().toUpper());
    if (changed) {
        emit colorChanged(m_color);
    }
}

} // namespace tarvik
