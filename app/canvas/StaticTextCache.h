#pragma once

#include <QFont>
#include <QSizeF>
#include <QStaticText>
#include <QString>

namespace tarvik {

/// Laid-out lines of plain text for the page painters, kept per font and text, so that a
/// redraw of the page draws its labels without laying them out again. The cache forgets the
/// least recently used lines beyond its capacity. Main thread only.
class StaticTextCache {
public:
    static constexpr int capacity = 8192;

    /// One prepared line and the box a one-line text rectangle gives it: its advance wide, the
    /// font's line height high.
    struct Line {
        QStaticText text;
        QSizeF size;
    };

    /// What names a text in a font, here and in other caches of drawn text.
    static QString key(const QString& text, const QFont& font);
    /// The text as one plain line in the font, prepared for drawing; `key` names both.
    static const Line& line(const QString& key, const QString& text, const QFont& font);
    static void clear();
};

} // namespace tarvik
