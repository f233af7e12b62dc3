#pragma once

#include <QColor>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QString>
#include <QWidget>

namespace tarvik::StoreLook {

// The colours and text styles the store sheet and its cards share.

inline QColor warning() {
    return {255, 149, 0};
}
inline QColor success() {
    return {52, 199, 89};
}

/// A label in a smaller or larger size of the window font, wrapping when asked.
inline QLabel* text(const QString& content, double scale = 1.0, bool bold = false,
                    bool wrap = false) {
    auto* label = new QLabel(content);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * scale);
    font.setBold(bold);
    label->setFont(font);
    label->setWordWrap(wrap);
    label->setTextFormat(Qt::PlainText);
    return label;
}

/// Secondary text is the placeholder colour of the palette: readable, set back.
inline void setSecondary(QLabel* label) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, palette.color(QPalette::PlaceholderText));
    label->setPalette(palette);
}

inline void setColor(QLabel* label, const QColor& color) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

/// A bundled symbol before a text.
QWidget* symbolRow(const QString& symbol, QLabel* text, int size);

inline constexpr double caption = 0.85;
inline constexpr double callout = 0.95;
inline constexpr double headline = 1.05;
inline constexpr double title2 = 1.4;

} // namespace tarvik::StoreLook
