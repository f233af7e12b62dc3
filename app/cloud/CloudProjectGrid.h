#pragma once

#include "cloud/CloudLibrary.h"
#include "cloud/CloudProjectsContext.h"

#include <QImage>
#include <QListView>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace tarvik {

class CloudProjectModel;

/// The text a dragged card shows: the number of selected projects when it is one of several
/// selected ("3 projekty", "5 projektů"), else its name.
QString cardDragText(const std::set<std::string>& selection,
                     const TarvikIDClient::CloudProject& project);

/// The projects of a place as cards in columns 210 to 280 wide. A click selects a card alone,
/// Ctrl+click toggles it; previews are asked for only for cards being painted, and again when
/// their project's revision changes.
class CloudProjectGrid : public QListView {
    Q_OBJECT

public:
    static constexpr int minColumn = 210;
    static constexpr int maxColumn = 280;
    static constexpr int gap = 14;

    CloudProjectGrid(CloudProjectModel& model, CloudProjectsContext context,
                     QWidget* parent = nullptr);

    void setPreviews(std::map<std::string, QImage> previews);
    void setClock(std::function<std::chrono::system_clock::time_point()> clock) {
        m_clock = std::move(clock);
    }
    /// The width of one card for the view's width.
    static int columnWidth(int width);

    /// A click on the card (or on the free background, -1): the selection rule of the grid.
    void clickCard(int row, bool toggle);
    /// The context menu for the card: the selection when the card is in it, else the card.
    QMenu* menuFor(int row);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    class Delegate;

    void layoutColumns();
    /// Asks for the project's preview unless it was asked for at this revision.
    void wantPreview(const TarvikIDClient::CloudProject& project);
    void startDrag(int row);

    CloudProjectModel& m_model;
    CloudProjectsContext m_context;
    std::map<std::string, QImage> m_previews;
    std::map<std::string, std::int64_t> m_askedRevision;
    std::function<std::chrono::system_clock::time_point()> m_clock;
    QPoint m_pressAt;
    int m_pressedRow = -1;
};

} // namespace tarvik
