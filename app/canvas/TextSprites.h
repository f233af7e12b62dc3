#pragma once

#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QtGlobal>

class QPainter;
class QStaticText;

namespace tarvik {

/// Lines of text drawn at two or more device pixels a unit, painted once per text, font,
/// colour, device scale and fraction of a device pixel, then copied: a copy is one blit, where
/// every glyph is blended on its own. At such scales text is antialiased in grey, so a copy
/// gives the pixels of drawing the text directly. Zooming or another look makes new copies;
/// past `maxBytes` the old ones are dropped. Main thread only.
class TextSprites {
public:
    static constexpr qsizetype maxBytes = qsizetype{16} << 20;

    /// Draws the prepared line, whose box is `size` (page units) and which `key` names with
    /// its font, with its top left corner at `topLeft` in the painter's pen colour, when a copy
    /// can match the painter; answers false, having drawn nothing, otherwise.
    static bool draw(QPainter& painter, const QPointF& topLeft, const QString& key,
                     const QStaticText& text, const QSizeF& size);
};

} // namespace tarvik
