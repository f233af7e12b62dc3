#include "breadboard/BreadboardSurfaceCache.h"

#include "breadboard/Breadboard.h"
#include "breadboard/BreadboardBoardPicture.h"
#include "breadboard/BreadboardDrawing.h"
#include "breadboard/PaintInPool.h"
#include "canvas/PaintedBounds.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPalette>

#include <algorithm>
#include <unordered_map>

namespace tarvik {

namespace {

/// How far from its holes a part's drawing may reach, in points: the LCD module is 128 wide over
/// pins 42 apart, the servo's horn stands 66 above its pins, labels hang a little below.
constexpr double reachAside = 50;
constexpr double reachAbove = 70;
constexpr double reachBelow = 25;

QImage transparentImage(QSize size) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

} // namespace

void BreadboardSurfaceCache::paint(QPainter& painter, const Breadboard& board,
                                   const VirtualBoard::Snapshot& snapshot) {
    const double scale = painter.device() != nullptr ? painter.device()->devicePixelRatioF() *
                                                           painter.worldTransform().m11()
                                                     : 1.0;
    follow(scale);
    QRect changed = updateSprites(partLooks(board, snapshot));
    if (updateCables(cableLooks(board)) || m_frame.isNull()) {
        changed = m_board.rect();
    }
    if (!changed.isEmpty()) {
        compose(changed);
    }
    painter.drawImage(QRectF(QPointF(0, 0), m_size), m_frame);
}

void BreadboardSurfaceCache::follow(double scale) {
    const qint64 paletteKey = QGuiApplication::palette().cacheKey();
    const QString font = QGuiApplication::font().toString();
    if (scale == m_scale && paletteKey == m_paletteKey && font == m_font) {
        return;
    }
    m_scale = scale;
    m_paletteKey = paletteKey;
    m_font = font;
    // The board depends only on its size and the scale.
    m_board = transparentImage((m_size * scale).toSize());
    QPainter picture(&m_board);
    picture.scale(scale, scale);
    drawBreadboard(picture, m_size);
    m_sprites.clear();
    m_cables = QImage();
    m_frame = QImage();
}

QRect BreadboardSurfaceCache::updateSprites(std::vector<PartLook> looks) {
    QRect changed;
    std::vector<Sprite> next;
    next.reserve(looks.size());
    std::vector<bool> taken(m_sprites.size());
    // The sprites to draw anew, by place in `next`: all drawn together once the list is known.
    std::vector<std::size_t> fresh;
    // Parts keep their places in the list on almost every frame; others are found by id.
    std::unordered_map<std::string, std::size_t> byID;
    for (std::size_t i = 0; i < looks.size(); ++i) {
        PartLook& look = looks[i];
        std::size_t found = m_sprites.size();
        if (i < m_sprites.size() && !taken[i] && m_sprites[i].look.part.id == look.part.id) {
            found = i;
        } else {
            if (byID.empty()) {
                for (std::size_t k = 0; k < m_sprites.size(); ++k) {
                    byID.emplace(m_sprites[k].look.part.id, k);
                }
            }
            if (const auto hit = byID.find(look.part.id);
                hit != byID.end() && !taken[hit->second]) {
                found = hit->second;
            }
        }
        if (found == m_sprites.size()) {
            fresh.push_back(next.size());
            next.push_back({std::move(look), {}, {}});
            continue;
        }
        taken[found] = true;
        Sprite& old = m_sprites[found];
        if (old.look == look) {
            if (found != i) {
                // Another order of parts overlaps them differently.
                changed |= m_board.rect();
            }
            next.push_back(std::move(old));
        } else {
            changed |= old.area();
            fresh.push_back(next.size());
            next.push_back({std::move(look), {}, {}});
        }
    }
    for (std::size_t k = 0; k < m_sprites.size(); ++k) {
        if (!taken[k]) {
            changed |= m_sprites[k].area();
        }
    }
    // While a simulation runs most parts' readings change on every tick.
    paintInPool(fresh.size(), [&](std::size_t k) {
        Sprite& sprite = next[fresh[k]];
        sprite = drawSprite(std::move(sprite.look));
    });
    for (const std::size_t k : fresh) {
        changed |= next[k].area();
    }
    m_sprites = std::move(next);
    return changed;
}

BreadboardSurfaceCache::Sprite BreadboardSurfaceCache::drawSprite(PartLook look) const {
    QRectF holes;
    for (const auto& hole : look.part.holes()) {
        const QPointF p = BreadboardDrawing::holePoint(hole);
        holes |= QRectF(p, QSizeF(0.001, 0.001));
    }
    const QRectF reach = holes.adjusted(-reachAside, -reachAbove, reachAside, reachBelow);
    const QRect pixels =
        QRectF(reach.topLeft() * m_scale, reach.size() * m_scale).toAlignedRect() & m_board.rect();
    if (pixels.isEmpty()) {
        return {std::move(look), {}, {}};
    }
    // One transparent picture per thread, kept between frames and cleared where it was painted:
    // a new one for every part costs more than most parts' drawing.
    thread_local QImage scratch;
    if (scratch.width() < pixels.width() || scratch.height() < pixels.height()) {
        scratch = transparentImage(pixels.size().expandedTo(scratch.size()));
    }
    const QRect area(QPoint(0, 0), pixels.size());
    QPainter painter(&scratch);
    painter.setClipRect(area);
    // Shifted by whole pixels only, so the part lands on the same pixels as drawn in place.
    painter.translate(-pixels.topLeft());
    painter.scale(m_scale, m_scale);
    drawComponent(painter, look);
    painter.end();
    const QRect painted = paintedBounds(scratch, area);
    if (painted.isEmpty()) {
        return {std::move(look), {}, {}};
    }
    Sprite sprite{std::move(look), scratch.copy(painted), pixels.topLeft() + painted.topLeft()};
    for (int y = painted.top(); y <= painted.bottom(); ++y) {
        std::memset(scratch.scanLine(y) + std::size_t(painted.left()) * 4, 0,
                    std::size_t(painted.width()) * 4);
    }
    return sprite;
}

bool BreadboardSurfaceCache::updateCables(std::vector<CableLook> looks) {
    if (!m_cables.isNull() && looks == m_cableLooks) {
        return false;
    }
    // Cables change only by editing, never with the simulation: one picture for all of them.
    m_cables = transparentImage(m_board.size());
    QPainter painter(&m_cables);
    painter.scale(m_scale, m_scale);
    drawCables(painter, looks);
    m_cableLooks = std::move(looks);
    return true;
}

void BreadboardSurfaceCache::compose(const QRect& area) {
    if (m_frame.size() != m_board.size()) {
        m_frame = QImage(m_board.size(), QImage::Format_ARGB32_Premultiplied);
    }
    // Laid on in bands of rows, side by side, each band through its own picture over the
    // frame's rows: a band is short enough that the raster engine blends it in place.
    constexpr int bandRows = 64;
    uchar* const bits = m_frame.bits();
    const qsizetype stride = m_frame.bytesPerLine();
    const std::size_t bands = std::size_t((area.height() + bandRows - 1) / bandRows);
    const auto layBand = [&](std::size_t k) {
        const int top = area.top() + int(k) * bandRows;
        const QRect band = area & QRect(area.left(), top, area.width(), bandRows);
        QImage rows(bits + top * stride, m_frame.width(), band.height(), stride,
                    QImage::Format_ARGB32_Premultiplied);
        const QPoint shift(0, top);
        QPainter painter(&rows);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(band.topLeft() - shift, m_board, band);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        for (const Sprite& sprite : m_sprites) {
            const QRect part = sprite.area() & band;
            if (!part.isEmpty()) {
                painter.drawImage(part.topLeft() - shift, sprite.image,
                                  part.translated(-sprite.origin));
            }
        }
        painter.drawImage(band.topLeft() - shift, m_cables, band);
    };
    // One band, as when one reading changed, is quicker here than handed to another thread.
    if (bands == 1) {
        layBand(0);
    } else {
        paintInPool(bands, layBand);
    }
}

} // namespace tarvik
