#pragma once

#include <QSize>
#include <QString>

#include <chrono>
#include <memory>

class QImage;
class QWidget;

namespace tarvik {

/// Turns views into PNG files without putting a window on screen, always in the light colours
/// whatever the user's appearance. Both writers tell whether the file was written; a file that
/// cannot be written leaves whatever was at the path before. Main thread only.
class OffscreenWriters {
public:
    /// How long a window-hosted view is left to finish its own asynchronous work.
    static constexpr std::chrono::milliseconds settleTime{500};
    /// Pixels per point of the image renderer.
    static constexpr qreal imageScale = 2.0;

    /// Shows the view as an invisible top-level window of that size, lets the event loop run
    /// for the settle time and saves what the window shows, at the platform's pixel ratio.
    static bool renderViewPNG(QWidget& view, const QString& path, int width, int height);
    /// Lays the view out and saves it at twice its size: the size it was given, else its size
    /// hint.
    static bool renderImagePNG(QWidget& view, const QString& path);
    /// The picture renderImagePNG saves.
    static QImage renderImage(QWidget& view);
    /// Runs the layouts of a view that is not shown, parents first.
    static void layOut(QWidget& view);
    /// A holder of exactly that size with the view centred in it (grown to it as far as the
    /// view allows), as a view is given a fixed frame.
    static std::unique_ptr<QWidget> framed(std::unique_ptr<QWidget> view, QSize frame);
};

} // namespace tarvik
