#pragma once

#include "cloud/CloudStatusLook.h"
#include "service/CloudRecords.h"

#include <QImage>
#include <QPalette>
#include <QRect>
#include <QString>

#include <chrono>
#include <optional>

class QPainter;

namespace tarvik {

/// One cloud project as a card of the grid: its preview picture, a title row and a line of
/// facts. It only shows what it is given; the grid's delegate paints it.
struct CloudCard {
    TarvikIDClient::CloudProject project;
    /// Null while the library holds no picture for the project.
    QImage image;
    bool selected = false;
    CloudStatusLook status;
    /// How far the project's transfer is, while its bar shows.
    std::optional<double> progress;
    /// The moment the card's date is told relative to.
    std::chrono::system_clock::time_point now;

    /// Where each part of the card lies within its rectangle.
    struct Layout {
        QRect preview;
        QRect status;
        std::optional<QRect> colorDot;
        QRect name;
        /// The name as it fits: one line, cut in the middle.
        QString shownName;
        std::optional<QRect> star;
        std::optional<QRect> link;
        QRect info;
    };

    static constexpr int padding = 6;
    static constexpr int previewHeight = 140;
    static constexpr int spacing = 6;

    /// The card's height at any width.
    static int height(const QFont& font);
    Layout layout(const QRect& rect, const QFont& font) const;
    /// "Arduino Uno · včera"
    QString infoText() const;
    /// The tooltip at a point of the card: the link's, or a problem's message on the status.
    QString toolTipAt(const QPoint& point, const QRect& rect, const QFont& font) const;
    void paint(QPainter& painter, const QRect& rect, const QPalette& palette) const;
};

} // namespace tarvik
