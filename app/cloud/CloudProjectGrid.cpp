/*
 * Shows the model's projects as cards and turns mouse input into selection, opening, context menus
 * and drags. Painting a card also asks for its preview; setPreviews later hands the images in and
 * repaints. The selection lives in the context's state, not in the view, so clickCard edits it,
 * repaints and then calls changed(). A press stores the row and position from which the move
 * handler decides whether a drag begins.
 */
#include "cloud/CloudProjectGrid.h"

#include "CzechNoun.h"
#include "cloud/CloudCard.h"
#include "cloud/CloudOperations.h"
#include "cloud/CloudProjectModel.h"
#include "cloud/CloudSymbolPaint.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QHelpEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QToolTip>

namespace tarvik {

// With a, b and c selected, dragging b shows the count for 3, while dragging an unselected d shows
// d's name.
QString cardDragText(const std::set<std::string>& selection,
                     const TarvikIDClient::CloudProject& project) {
    if (selection.contains(project.id) && selection.size() > 1) {
        const auto count = selection.size();
        return QString::fromStdString(projectNoun.counted(static_cast<std::int64_t>(count)));
    }
    return QString::fromStdString(project.name);
}

/// Paints the cards; the grid tells it what each card shows.
class CloudProjectGrid::Delegate : public QStyledItemDelegate {
public:
    explicit Delegate(CloudProjectGrid& grid) : QStyledItemDelegate(&grid), m_grid(grid) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const auto& projects = m_grid.m_model.projects();
        if (index.row() < 0 || index.row() >= static_cast<int>(projects.size())) {
            return;
        }
        // Painting happens again and again for the same card; the revision check in wantPreview
        // keeps that from repeating the request.
        m_grid.wantPreview(projects[static_cast<std::size_t>(index.row())]);
        cardAt(index).paint(*painter, option.rect, option.palette);
    }

    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override {
        if (event->type() != QEvent::ToolTip || index.row() < 0 ||
            index.row() >= m_grid.m_model.rowCount()) {
            return QStyledItemDelegate::helpEvent(event, view, option, index);
        }
        const QString tip = cardAt(index).toolTipAt(event->pos(), option.rect, option.font);
        // A part of the card without a tip hides the one still showing from another part.
        // Returning true afterwards keeps the base delegate from adding its own tooltip.
        if (tip.isEmpty()) {
            QToolTip::hideText();
        } else {
            QToolTip::showText(event->globalPos(), tip, view);
        }
        return true;
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        return {columnWidth(m_grid.viewport()->width()), CloudCard::height(option.font)};
    }

private:
    /// What the card of the row shows; the row must exist.
    CloudCard cardAt(const QModelIndex& index) const {
        const auto& project = m_grid.m_model.projects()[static_cast<std::size_t>(index.row())];
        CloudCard card;
        card.project = project;
        // A project without a loaded preview is normal here: the card's image then keeps its
        // default.
        const auto preview = m_grid.m_previews.find(project.id);
        if (preview != m_grid.m_previews.end()) {
            card.image = preview->second;
        }
        card.selected = m_grid.m_context.state.selection.contains(project.id);
        // value() returns an empty string past the end of the list, so a missing or short status
        // gives empty texts and a false flag instead of an out-of-range access.
        const QStringList status = index.data(CloudProjectModel::statusRole).toStringList();
        card.status = {status.value(0), !status.value(1).isEmpty(), status.value(2)};
        card.now = m_grid.m_clock();
        // An invalid variant means no progress and leaves the field alone; a valid 0.0 is still
        // passed on.
        if (const QVariant progress = index.data(CloudProjectModel::progressRole);
            progress.isValid()) {
            card.progress = progress.toDouble();
        }
        return card;
    }

    CloudProjectGrid& m_grid;
};

CloudProjectGrid::CloudProjectGrid(CloudProjectModel& model, CloudProjectsContext context,
                                   QWidget* parent)
    : QListView(parent), m_model(model), m_context(std::move(context)),
      m_clock([] { return std::chrono::system_clock::now(); }) {
    setModel(&m_model);
    // The view does not take ownership of a delegate; the grid is its parent and deletes it.
    setItemDelegate(new Delegate(*this));
    setViewMode(QListView::IconMode);
    setResizeMode(QListView::Adjust);
    setMovement(QListView::Static);
    // The view's own selection is switched off because clickCard keeps the selection in the
    // context's state, which is what the cards are painted from.
    setSelectionMode(QAbstractItemView::NoSelection);
    setUniformItemSizes(true);
    setMouseTracking(false);
    setFrameShape(QFrame::NoFrame);
    setViewportMargins(gap / 2, gap / 2, gap / 2, gap / 2);
    layoutColumns();
    // Any changed row repaints the whole viewport, because status and progress are read from the
    // model only while painting.
    connect(&m_model, &QAbstractItemModel::dataChanged, viewport(), qOverload<>(&QWidget::update));
}

// Finds how many columns of at least minColumn fit, then shares the width among them. For 1000,
// room is 986, columns are 1000 / 224 = 4, and each card gets 250 - 14 = 236. For 300, one column
// would be 286 wide and is cut to 280; for 100, the card stays at 210.
int CloudProjectGrid::columnWidth(int width) {
    const int room = std::max(minColumn, width - gap);
    // The last column needs no gap after it, so one gap is added to the room before dividing by
    // column plus gap.
    const int columns = std::max(1, (room + gap) / (minColumn + gap));
    return std::clamp((room + gap) / columns - gap, minColumn, maxColumn);
}

void CloudProjectGrid::layoutColumns() {
    const int width = columnWidth(viewport()->width());
    // The cell is one gap larger than the card in both directions, which is what separates the
    // cards. It must use the same width as the delegate's sizeHint.
    setGridSize(QSize(width + gap, CloudCard::height(font()) + gap));
}

void CloudProjectGrid::resizeEvent(QResizeEvent* event) {
    QListView::resizeEvent(event);
    layoutColumns();
}

void CloudProjectGrid::setPreviews(std::map<std::string, QImage> previews) {
    // The map is replaced, not merged, so a project absent from the new one loses its image.
    m_previews = std::move(previews);
    viewport()->update();
}

void CloudProjectGrid::wantPreview(const TarvikIDClient::CloudProject& project) {
    const auto asked = m_askedRevision.find(project.id);
    if (asked != m_askedRevision.end() && asked->second == project.revision) {
        return;
    }
    // The revision is noted before loading starts, so repaints during the load don't ask again.
    // After revision 4 was asked for, only a different one, such as 5, gets through.
    m_askedRevision[project.id] = project.revision;
    m_context.operations.loadPreview(project);
}

void CloudProjectGrid::clickCard(int row, bool toggle) {
    auto& selection = m_context.state.selection;
    // A row of -1, which indexAt gives for the background, clears the selection even when
    // toggling.
    if (row < 0 || row >= m_model.rowCount()) {
        m_context.state.clearSelection();
    } else {
        const std::string& id = m_model.projects()[static_cast<std::size_t>(row)].id;
        if (!toggle) {
            selection = {id};
        } else if (!selection.erase(id)) {
            selection.insert(id);
        }
    }
    // The view knows nothing of this selection, so the repaint has to be requested by hand.
    viewport()->update();
    m_context.changed();
}

QMenu* CloudProjectGrid::menuFor(int row) {
    return projectMenuForRow(this, m_model.projects(), row, m_context.menu());
}

void CloudProjectGrid::mousePressEvent(QMouseEvent* event) {
    // Other buttons leave the selection as it is, so a right click on one of several selected
    // cards can open a menu for all of them.
    if (event->button() != Qt::LeftButton) {
        return;
    }
    m_pressAt = event->position().toPoint();
    m_pressedRow = indexAt(m_pressAt).row();
    clickCard(m_pressedRow, event->modifiers() & Qt::ControlModifier);
}

void CloudProjectGrid::mouseMoveEvent(QMouseEvent* event) {
    // The pointer must travel the platform's drag distance first, so a slightly shaky click stays
    // a click. A press on the background left -1 here and never starts a drag.
    if (m_pressedRow >= 0 && (event->buttons() & Qt::LeftButton) &&
        (event->position().toPoint() - m_pressAt).manhattanLength() >=
            QApplication::startDragDistance()) {
        const int row = m_pressedRow;
        // Cleared before the drag because exec() runs until the drop; a later move must not start
        // a second drag from the same press.
        m_pressedRow = -1;
        startDrag(row);
    }
}

void CloudProjectGrid::mouseReleaseEvent(QMouseEvent*) {
    m_pressedRow = -1;
}

void CloudProjectGrid::mouseDoubleClickEvent(QMouseEvent* event) {
    const int row = indexAt(event->position().toPoint()).row();
    if (row >= 0 && row < m_model.rowCount()) {
        m_context.operations.open(m_model.projects()[static_cast<std::size_t>(row)]);
    }
}

void CloudProjectGrid::contextMenuEvent(QContextMenuEvent* event) {
    if (QMenu* menu = menuFor(indexAt(event->pos()).row())) {
        // popup() returns at once and the menu deletes itself when closed, so no pointer to it is
        // kept.
        menu->popup(event->globalPos());
    }
}

// Starts a drag carrying the project's id, with a small label as its picture. The row must exist
// in the model.
void CloudProjectGrid::startDrag(int row) {
    const auto& project = m_model.projects()[static_cast<std::size_t>(row)];
    auto* mime = new QMimeData;
    mime->setText(QString::fromStdString(project.id));
    const QString text = cardDragText(m_context.state.selection, project);
    const QFontMetrics metrics(font());
    // Room for the 16 pixel symbol and three spaces of 6: left of it, between it and the text, and
    // right of the text. A text 100 wide and 20 high gives 134 by 32, with the symbol at y = 8 and
    // the text starting at x = 28.
    QPixmap image(QSize(metrics.horizontalAdvance(text) + 16 + 6 * 3, metrics.height() + 12));
    // A new pixmap has undefined content, and the area outside the rounded corners is never
    // painted.
    image.fill(Qt::transparent);
    {
        // The block ends the painter before the pixmap is handed to the drag.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(palette().color(QPalette::Base));
        painter.setPen(palette().color(QPalette::Mid));
        // Half a pixel of inset keeps the one-pixel outline inside the image.
        painter.drawRoundedRect(QRectF(image.rect()).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
        paintTintedSymbol(painter, QStringLiteral("doc"),
                          QRect(6, (image.height() - 16) / 2, 16, 16),
                          palette().color(QPalette::Text));
        painter.setPen(palette().color(QPalette::Text));
        painter.drawText(image.rect().adjusted(6 + 16 + 6, 0, 0, 0),
                         Qt::AlignLeft | Qt::AlignVCenter, text);
    }
    auto* drag = new QDrag(this);
    // The drag takes ownership of the mime data.
    drag->setMimeData(mime);
    drag->setPixmap(image);
    drag->exec(Qt::MoveAction | Qt::CopyAction);
}

} // namespace tarvik
