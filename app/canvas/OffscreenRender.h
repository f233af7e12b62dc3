#pragma once

#include "canvas/PageLayout.h"
#include "project/QvnProject.h"

#include <QImage>
#include <QRectF>
#include <QString>

#include <iosfwd>
#include <optional>
#include <string>

class QPainter;

namespace tarvik {

class LiveValues;

/// Draws program pages into pictures without a window, as the page render launch mode saves
/// them: light colours, no grid, no selection, the live values of a simulation.
class OffscreenRender {
public:
    /// Pixels per page point in the saved pictures.
    static constexpr qreal scale = 2.0;
    /// Room left around the page's content.
    static constexpr qreal margin = 20;
    /// Simulator threads one pass runs, each once and in order from 1.
    static constexpr int passThreads = 16;

    /// The project file at the path (a plain file path in the local encoding); none when it
    /// cannot be read or is no project.
    static std::optional<QvnProject> loadProject(const std::string& path);
    /// Encodes the picture as PNG into the path in one step, so that a failure leaves what was
    /// there; false when it cannot be written.
    static bool savePNG(const QImage& image, const QString& path);
    /// Draws the page so that the rectangle's top-left corner is the painter's origin.
    static void drawPage(QPainter& painter, const PageLayout& layout, QvnProject& project,
                         const QString& page, const LiveValues* live, const QRectF& rect);
    /// The rectangle on a white picture at the render scale.
    static QImage pagePicture(const PageLayout& layout, QvnProject& project, const QString& page,
                              const LiveValues* live, const QRectF& rect);
    /// The first page of the project file after that many passes of its simulation, as a PNG
    /// file. 0 when written; 1 with a line on the error stream when the project cannot be
    /// read, has no page or the file cannot be written.
    static int renderPage(const std::string& projectPath, const std::string& outputPath,
                          long long passes, std::ostream& err);
};

} // namespace tarvik
