#pragma once

#include "breadboard/BreadboardCableDrawing.h"
#include "breadboard/BreadboardPartSymbols.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSizeF>
#include <QString>

#include <vector>

class QPainter;

namespace tarvik {

class Breadboard;

/// The breadboard surface's board, parts and cables as pictures at the device's scale. The
/// surface is redrawn 25 times a second while a simulation runs; a part or the cables are drawn
/// again only when what they show changes, and a frame where nothing changed is one copy.
class BreadboardSurfaceCache {
public:
    explicit BreadboardSurfaceCache(QSizeF size) : m_size(size) {}

    /// Paints the board, the parts in list order and the cables over them.
    void paint(QPainter& painter, const Breadboard& board, const VirtualBoard::Snapshot& snapshot);

private:
    /// One part's drawing: pixels of the frame from `origin` on.
    struct Sprite {
        PartLook look;
        QImage image;
        QPoint origin;

        QRect area() const { return {origin, image.size()}; }
    };

    QSizeF m_size;
    double m_scale = 0;
    /// The palette and font everything was drawn with.
    qint64 m_paletteKey = 0;
    QString m_font;
    QImage m_board;
    std::vector<Sprite> m_sprites;
    std::vector<CableLook> m_cableLooks;
    QImage m_cables;
    QImage m_frame;

    void follow(double scale);
    /// The sprites for these looks, reusing every one whose look is unchanged; the pixels of the
    /// frame that differ from the last frame's.
    QRect updateSprites(std::vector<PartLook> looks);
    /// Runs on several threads at once: reads nothing of the cache but the scale and the board.
    Sprite drawSprite(PartLook look) const;
    bool updateCables(std::vector<CableLook> looks);
    /// Paints the board, the sprites and the cables again within `area` of the frame.
    void compose(const QRect& area);
};

} // namespace tarvik
