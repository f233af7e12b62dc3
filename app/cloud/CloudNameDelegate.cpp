/*
 * Draws the name and date cells of the cloud table itself and leaves the other columns to
 * QStyledItemDelegate. The name cell is laid out from left to right with a running x: status
 * symbol, colour dot, name, star, owner, read-only mark, link. linkRect repeats that walk without
 * painting, and both paint and helpEvent take the link's place from it. A change to a width, a gap
 * or the order in paint therefore has to be made in linkRect too. sizeHint reserves the height
 * that the two-line date cell needs.
 */
#include "cloud/CloudNameDelegate.h"

#include "cloud/CloudColors.h"
#include "cloud/CloudProjectModel.h"
#include "cloud/CloudStatusLook.h"
#include "cloud/CloudSymbolPaint.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

namespace tarvik {

namespace {

constexpr int iconSize = 14;
constexpr int gap = 6;

// A 10 point font becomes 8.5 points. Qt reports a point size of -1 for a font set in pixels, and
// then 9 points are used.
QFont caption(const QFont& base) {
    QFont font = base;
    font.setPointSizeF(base.pointSizeF() > 0 ? base.pointSizeF() * 0.85 : 9);
    return font;
}

// Gives null for a model of another class, such as a proxy, and for a row out of range. The
// pointer leads into the model's list and must not be kept beyond a change of it.
const TarvikIDClient::CloudProject* projectAt(const QModelIndex& index) {
    const auto* model = qobject_cast<const CloudProjectModel*>(index.model());
    if (model == nullptr || index.row() < 0 || index.row() >= model->rowCount()) {
        return nullptr;
    }
    return &model->projects()[static_cast<std::size_t>(index.row())];
}

/// Where the link symbol of the name cell lies; an empty rectangle without one.
QRect linkRect(const QStyleOptionViewItem& option, const TarvikIDClient::CloudProject& project) {
    if (!project.shareURL) {
        return {};
    }
    const QRect row = option.rect.adjusted(4, 0, -4, 0);
    // With row.left() at 4, x starts at 4 + 14 + 6 = 24. A colour dot moves it to 38, a name 100
    // pixels wide to 144 and a star to 164.
    int x = row.left() + iconSize + gap;
    if (cloudColor(project.color)) {
        x += 8 + gap;
    }
    x += option.fontMetrics.horizontalAdvance(QString::fromStdString(project.name)) + gap;
    const CloudNameMarks marks = CloudNameMarks::of(project);
    // Owner and read-only mark are measured in the caption font because paint draws them in it;
    // the name is measured in the cell's own font.
    const QFontMetrics small(caption(option.font));
    if (marks.star) {
        x += iconSize + gap;
    }
    if (!marks.owner.isEmpty()) {
        x += small.horizontalAdvance(marks.owner) + gap;
    }
    if (marks.readOnly) {
        x += small.horizontalAdvance(QStringLiteral("jen čtení")) + gap;
    }
    return {x, row.top() + (row.height() - iconSize) / 2, iconSize, iconSize};
}

} // namespace

void CloudNameDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
    const auto* project = projectAt(index);
    const bool custom =
        index.column() == CloudProjectModel::name || index.column() == CloudProjectModel::date;
    // Other columns get the default look in the paler placeholder colour. A name cell without a
    // project keeps the normal text colour.
    if (project == nullptr || !custom) {
        QStyleOptionViewItem secondary = option;
        if (index.column() != CloudProjectModel::name) {
            secondary.palette.setColor(QPalette::Text,
                                       option.palette.color(QPalette::PlaceholderText));
        }
        QStyledItemDelegate::paint(painter, secondary, index);
        return;
    }
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    // Text and icon are emptied so that the style draws only the cell's background and selection;
    // the contents are painted over it below.
    background.text.clear();
    background.icon = QIcon();
    option.widget->style()->drawControl(QStyle::CE_ItemViewItem, &background, painter,
                                        option.widget);
    const bool selected = option.state & QStyle::State_Selected;
    const QColor text = option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
    const QColor secondary = selected ? text : option.palette.color(QPalette::PlaceholderText);
    const QRect row = option.rect.adjusted(4, 0, -4, 0);
    // Pen, brush, font and antialiasing changes must not reach the next cell, so each way out
    // below restores the painter.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (index.column() == CloudProjectModel::date) {
        const QVariant device = index.data(CloudProjectModel::deviceRole);
        const QFontMetrics metrics(option.font);
        if (device.isNull()) {
            painter->setPen(text);
            painter->drawText(row, Qt::AlignLeft | Qt::AlignVCenter,
                              index.data(Qt::DisplayRole).toString());
        } else {
            const QFont small = caption(option.font);
            // Both lines are centred as one block. With line heights of 16 and 14 it is 31 high;
            // in a row of 40 it starts 4 below the top, and the second line starts 17 below the
            // first.
            const int height = metrics.height() + 1 + QFontMetrics(small).height();
            QRect first(row.left(), row.top() + (row.height() - height) / 2, row.width(),
                        metrics.height());
            painter->setPen(text);
            painter->drawText(first, Qt::AlignLeft, index.data(Qt::DisplayRole).toString());
            painter->setFont(small);
            painter->setPen(secondary);
            painter->drawText(first.translated(0, metrics.height() + 1), Qt::AlignLeft,
                              device.toString());
        }
        painter->restore();
        return;
    }
    const QStringList status = index.data(CloudProjectModel::statusRole).toStringList();
    int x = row.left();
    const auto symbolAt = [&](int left) {
        return QRect(left, row.top() + (row.height() - iconSize) / 2, iconSize, iconSize);
    };
    // The first entry names the symbol, and a second one that is not empty switches it to the
    // warning colour. value() gives an empty string for a missing entry, so a short list does no
    // harm.
    paintTintedSymbol(*painter, status.value(0), symbolAt(x),
                      status.value(1).isEmpty() ? secondary : cloudWarningColor());
    x += iconSize + gap;
    if (const auto dot = cloudColor(project->color)) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(*dot);
        painter->drawEllipse(QRect(x, row.top() + (row.height() - 8) / 2, 8, 8));
        x += 8 + gap;
    }
    QRect nameRoom(x, row.top(), row.right() - x, row.height());
    if (const QVariant progress = index.data(CloudProjectModel::progressRole); progress.isValid()) {
        const QRect bar = cloudProgressBarRect(row);
        paintCloudProgressBar(*painter, bar, progress.toDouble(), option.palette);
        // The name's room ends one gap before the progress bar, so a long name is cut there
        // instead of running under the bar.
        nameRoom.setRight(bar.left() - gap);
    }
    const QString name = QString::fromStdString(project->name);
    painter->setPen(text);
    painter->drawText(nameRoom, Qt::AlignLeft | Qt::AlignVCenter, name);
    // Moves on by the full width of the name, even where its room was shortened, just as linkRect
    // does.
    x += option.fontMetrics.horizontalAdvance(name) + gap;
    const CloudNameMarks marks = CloudNameMarks::of(*project);
    if (marks.star) {
        // The star is drawn 10 pixels wide inside its 14 pixel square but still takes the full
        // step of 14 + 6.
        paintTintedSymbol(*painter, QStringLiteral("star.fill"), symbolAt(x).adjusted(2, 2, -2, -2),
                          cloudColors()[2].color);
        x += iconSize + gap;
    }
    painter->setFont(caption(option.font));
    painter->setPen(secondary);
    // An empty mark takes no room, not even a gap; linkRect skips it in the same way.
    for (const QString& mark :
         {marks.owner, marks.readOnly ? QStringLiteral("jen čtení") : QString()}) {
        if (!mark.isEmpty()) {
            painter->drawText(QRect(x, row.top(), row.right() - x, row.height()),
                              Qt::AlignLeft | Qt::AlignVCenter, mark);
            x += QFontMetrics(painter->font()).horizontalAdvance(mark) + gap;
        }
    }
    if (marks.link) {
        // Placed by linkRect rather than by x, so that the symbol lies exactly where helpEvent
        // looks for the pointer.
        paintTintedSymbol(*painter, QStringLiteral("link"), linkRect(option, *project), secondary);
    }
    painter->restore();
}

QSize CloudNameDelegate::sizeHint(const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // The cell's own line, 1 pixel between, the caption line and 6 pixels to spare: 16 + 1 + 14 +
    // 6 = 37. It applies to every column and only ever raises the default height.
    const int twoLines =
        option.fontMetrics.height() + 1 + QFontMetrics(caption(option.font)).height() + 6;
    size.setHeight(std::max(size.height(), twoLines));
    return size;
}

bool CloudNameDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                  const QStyleOptionViewItem& option, const QModelIndex& index) {
    const auto* project = projectAt(index);
    // The null check comes before linkRect uses the project. For a project without a link the
    // rectangle is empty and contains no point, so the base class handles the event.
    if (event->type() == QEvent::ToolTip && project != nullptr &&
        index.column() == CloudProjectModel::name &&
        linkRect(option, *project).contains(event->pos())) {
        QToolTip::showText(event->globalPos(), QStringLiteral("Sdílený odkazem"), view);
        return true;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

} // namespace tarvik
