/*
 * Loads a project, runs its simulation and paints its first page into a PNG file. renderPage()
 * drives the chain: loadProject(), the passes, the page geometry, pagePicture() and savePNG().
 * pagePicture() sets up the scaled image and drawPage() shifts the wanted rectangle onto it. The
 * helpers report failure by an empty result or false, which renderPage() turns into a message and
 * exit code 1.
 */
#include "canvas/OffscreenRender.h"

#include "canvas/PageGeometry.h"
#include "canvas/SheetRenderer.h"
#include "catalog/BlockCatalog.h"
#include "simulator/SimulatorBuilder.h"

#include <QFile>
#include <QImageWriter>
#include <QPainter>
#include <QSaveFile>

#include <cmath>
#include <exception>
#include <memory>
#include <ostream>
#include <string_view>

namespace tarvik {

std::optional<QvnProject> OffscreenRender::loadProject(const std::string& path) {
    QFile file(QString::fromLocal8Bit(path));
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    // readAll() returns what it got before an error, so only this check keeps a partly read file
    // from being parsed.
    if (file.error() != QFileDevice::NoError) {
        return std::nullopt;
    }
    try {
        return QvnProject::read(std::string_view(bytes.constData(), bytes.size()));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

bool OffscreenRender::savePNG(const QImage& image, const QString& path) {
    if (image.isNull()) {
        return false;
    }
    // QSaveFile writes to a temporary file and replaces the target in commit(), so each earlier
    // return keeps the old picture.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    QImageWriter writer(&file, "PNG");
    if (!writer.write(image)) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

void OffscreenRender::drawPage(QPainter& painter, const PageLayout& layout, QvnProject& project,
                               const QString& page, const LiveValues* live, const QRectF& rect) {
    painter.save();
    // With the top-left corner at (-20, -20), page point (0, 0) lands at (20, 20).
    painter.translate(-rect.topLeft());
    SheetState state;
    state.live = live;
    state.printing = true;
    SheetRenderer(painter, layout, project, page, std::move(state)).draw(rect);
    painter.restore();
}

QImage OffscreenRender::pagePicture(const PageLayout& layout, QvnProject& project,
                                    const QString& page, const LiveValues* live,
                                    const QRectF& rect) {
    // Rounded up so that the last partial pixel is not cut off: 100.3 points become 200.6 and then
    // 201 pixels.
    const QSize size(static_cast<int>(std::ceil(rect.width() * scale)),
                     static_cast<int>(std::ceil(rect.height() * scale)));
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    // Scaling comes before the shift in drawPage(), which therefore counts in page points.
    painter.scale(scale, scale);
    drawPage(painter, layout, project, page, live, rect);
    painter.end();
    return image;
}

int OffscreenRender::renderPage(const std::string& projectPath, const std::string& outputPath,
                                long long passes, std::ostream& err) {
    std::optional<QvnProject> project = loadProject(projectPath);
    // The page check also guards the call of front() below.
    if (!project || project->pages().empty()) {
        err << "cannot load " << projectPath << std::endl;
        return 1;
    }
    const QString page = QString::fromStdString(project->pages().front().caption());
    const std::unique_ptr<Simulator> simulator =
        SimulatorBuilder::build(*project, BlockCatalog::shared());
    // Two passes run threads 1 to 16 twice, in that order; zero or a negative number runs none.
    for (long long pass = 0; pass < passes; ++pass) {
        for (int thread = 1; thread <= passThreads; ++thread) {
            simulator->runThreadNow(thread);
        }
    }
    const PageLayout layout = PageGeometry::forEditor().page(*project, page);
    // A page without content has bounds of 1200 by 800, so it becomes 1240 by 840 points and 2480
    // by 1680 pixels.
    const QRectF rect = layout.bounds.adjusted(-margin, -margin, margin, margin);
    const QImage image = pagePicture(layout, *project, page, simulator.get(), rect);
    if (!savePNG(image, QString::fromLocal8Bit(outputPath))) {
        err << "cannot write " << outputPath << std::endl;
        return 1;
    }
    return 0;
}

} // namespace tarvik
