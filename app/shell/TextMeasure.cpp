#include "shell/TextMeasure.h"

#include <QCache>
#include <QFontMetricsF>

#include <cmath>

namespace tarvik {

namespace {

QCache<QString, qreal>& cache() {
    static QCache<QString, qreal> widths(TextMeasure::capacity);
    return widths;
}

} // namespace

qreal TextMeasure::width(const QString& text, const QFont& font) {
    // QFont::key() names every attribute of the font, size and weight included.
    const QString key = font.key() + QLatin1Char('|') + text;
    if (const qreal* known = cache().object(key)) {
        return *known;
    }
    const qreal measured = std::ceil(QFontMetricsF(font).horizontalAdvance(text));
    cache().insert(key, new qreal(measured));
    return measured;
}

int TextMeasure::cachedCount() {
    return static_cast<int>(cache().count());
}

void TextMeasure::clearCache() {
    cache().clear();
}

} // namespace tarvik
