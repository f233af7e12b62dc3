/*
 * Renders one page of a project off screen and returns it as PNG bytes within a size limit.
 * chosenPage picks the page; previewPNG then works by the page's caption, which the layout, the
 * item frames and the drawing all take. The drawn area covers both the page bounds and the items,
 * and the loop shrinks the scale until the encoded picture fits.
 */
#include "cloud/ProjectPreview.h"

#include "canvas/GraphicsGeometry.h"
#include "canvas/OffscreenRender.h"
#include "canvas/PageGeometry.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

#include <algorithm>

namespace tarvik::ProjectPreview {

namespace {

constexpr qreal kMargin = 16;
constexpr qreal kBoxWidth = 960;
constexpr qreal kBoxHeight = 640;
constexpr QRectF kEmptyArea{0, 0, 480, 320};
constexpr int kAttempts = 3;
constexpr qreal kShrink = 0.6;

bool ownHidden(const QvnPage& page) {
    return page.node->boolAttribute("HIDDEN") == true;
}

} // namespace

std::optional<QvnPage> chosenPage(QvnProject& project) {
    const std::vector<QvnPage> pages = project.pages();
    if (pages.empty()) {
        return std::nullopt;
    }
    // A later page that shares its caption with a hidden first one is passed over too, since the
    // second check goes by caption.
    const auto shown = std::ranges::find_if(pages, [&](const QvnPage& page) {
        return !ownHidden(page) && !project.isPageHidden(page.caption());
    });
    return shown != pages.end() ? *shown : pages.front();
}

std::optional<std::vector<std::uint8_t>> previewPNG(QvnProject& project, std::size_t limit) {
    const std::optional<QvnPage> page = chosenPage(project);
    if (!page) {
        return std::nullopt;
    }
    const QString caption = QString::fromStdString(page->caption());
    const PageLayout layout = PageGeometry::forEditor().page(project, caption);
    QRectF content;
    for (const GraphicsGeometry::Item& item : GraphicsGeometry(project, caption).items) {
        content = content.united(item.frame);
    }
    // Items lying beyond the page bounds widen the area instead of being cut off.
    content = content.united(layout.bounds);
    const QRectF area =
        content.isEmpty() ? kEmptyArea : content.adjusted(-kMargin, -kMargin, kMargin, kMargin);
    // An area of 1920 × 1000 gets min(0.5, 0.64, 1) = 0.5, so 960 × 500 pixels; the retries use
    // 0.3 and 0.18.
    qreal scale = std::min({kBoxWidth / area.width(), kBoxHeight / area.height(), qreal(1)});
    for (int attempt = 0; attempt < kAttempts; ++attempt, scale *= kShrink) {
        // At least one pixel a side, because a very thin area could round to 0 and give a null
        // image.
        const QSize size(std::max(1, qRound(area.width() * scale)),
                         std::max(1, qRound(area.height() * scale)));
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        if (image.isNull()) {
            return std::nullopt;
        }
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.scale(scale, scale);
        OffscreenRender::drawPage(painter, layout, project, caption, nullptr, area);
        painter.end();
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (image.save(&buffer, "PNG") && !png.isEmpty() && std::size_t(png.size()) <= limit) {
            return std::vector<std::uint8_t>(png.begin(), png.end());
        }
    }
    return std::nullopt;
}

} // namespace tarvik::ProjectPreview
