#pragma once

#include <QFont>
#include <QString>

namespace tarvik {

/// Text widths for the canvas, measured once per font and text and then served from a cache.
/// The cache forgets the least recently used widths beyond its capacity, so that a long
/// session with many distinct labels does not grow it without end. Main thread only.
class TextMeasure {
public:
    static constexpr int capacity = 8192;

    /// The width of the text in the font, raised to the next whole pixel.
    static qreal width(const QString& text, const QFont& font);
    /// The font's key (QFont::key()), remembered for the few fonts the editor draws in, since
    /// building it anew names every attribute of the font.
    static const QString& fontKey(const QFont& font);
    /// How many widths the cache holds now.
    static int cachedCount();
    static void clearCache();
};

} // namespace tarvik
