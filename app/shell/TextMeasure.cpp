#include "shell/TextMeasure.h"

#include <QCache>
#include <QFontMetricsF>

#include <cmath>
#include <utility>
#include <vector>

namespace tarvik {

namespace {

QCache<QString, qreal>& cache() {
    static QCache<QString, qreal> widths(TextMeasure::capacity);
    return widths;
}

} // namespace

qreal TextMeasure::width(const QString& text, const QFont& font) {
    // The font's key names every attribute of the font, size and weight included.
    const QString key = fontKey(font) + QLatin1Char('|') + text;
    if (const qreal* known = cache().object(key)) {
        return *known;
    }
    const qreal measured = std::ceil(QFontMetricsF(font).horizontalAdvance(text));
    cache().insert(key, new qreal(measured));
    return measured;
}

const QString& TextMeasure::fontKey(const QFont& font) {
    // Copies of one font share its data, so the comparison is usually a pointer's.
    constexpr std::size_t remembered = 16;
    static std::vector<std::pair<QFont, QString>> keys;
    for (const auto& [known, key] : keys) {
        if (known == font) {
            return key;
        }
    }
    if (keys.size() == remembered) {
        keys.erase(keys.begin());
    }
    keys.emplace_back(font, font.key());
    return keys.back().second;
}

int TextMeasure::cachedCount() {
    return static_cast<int>(cache().count());
}

void TextMeasure::clearCache() {
    cache().clear();
}

} // namespace tarvik
