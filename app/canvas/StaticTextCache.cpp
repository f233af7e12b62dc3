#include "canvas/StaticTextCache.h"

#include "shell/TextMeasure.h"

#include <QCache>
#include <QFontMetricsF>

namespace tarvik {

namespace {

QCache<QString, StaticTextCache::Line>& cache() {
    static QCache<QString, StaticTextCache::Line> lines(StaticTextCache::capacity);
    return lines;
}

} // namespace

QString StaticTextCache::key(const QString& text, const QFont& font) {
    return TextMeasure::fontKey(font) + QLatin1Char('|') + text;
}

const StaticTextCache::Line& StaticTextCache::line(const QString& key, const QString& text,
                                                   const QFont& font) {
    if (const Line* known = cache().object(key)) {
        return *known;
    }
    auto* prepared = new Line{QStaticText(text), {}};
    // Names and values from a project are never markup.
    prepared->text.setTextFormat(Qt::PlainText);
    prepared->text.prepare(QTransform(), font);
    // The static text's own height is rounded up to whole pixels; a text rectangle centres
    // the font's line height.
    prepared->size = QSizeF(prepared->text.size().width(), QFontMetricsF(font).height());
    cache().insert(key, prepared);
    return *cache().object(key);
}

void StaticTextCache::clear() {
    cache().clear();
}

} // namespace tarvik
