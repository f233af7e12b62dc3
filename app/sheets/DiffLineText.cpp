/*
 * Builds a word-wrapped plain-text label coloured by the line's first character; a removal is
 * recognised by the minus sign U+2212, so a line starting with an ASCII hyphen keeps the default
 * colour.
 */
#include "sheets/DiffLineText.h"

#include <QFontDatabase>
#include <QLabel>

namespace tarvik {

QLabel* diffLineText(const QString& line) {
    auto* label = new QLabel(line);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    label->setObjectName(QStringLiteral("diffLine"));
    if (line.startsWith(QLatin1Char('+'))) {
        label->setStyleSheet(QStringLiteral("color: green;"));
    } else if (line.startsWith(QChar(0x2212))) {
        label->setStyleSheet(QStringLiteral("color: red;"));
    }
    return label;
}

} // namespace tarvik
