/*
 * Measures and paints the rows of the findings list without a widget per row. Both sizeHint() and
 * paint() go through layout(), which wraps the three texts to a given width and returns their
 * rectangles relative to the row's corner. The row height therefore fits the painted text only as
 * long as both pass the same width.
 */
#include "checking/FindingDelegate.h"

#include "checking/CheckStyle.h"
#include "checking/FindingListModel.h"
#include "shell/SymbolIcon.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QPainter>

namespace tarvik {

namespace {

// In pixels. From the left a row holds padding, symbol, gap, text and padding, so text starts at 3
// + 20 + 10 = 33.
constexpr int padding = 3;
constexpr int gap = 10;
constexpr int symbolSize = 20;
constexpr int lineGap = 3;

} // namespace

// The result of one measurement, with rectangles relative to the row's top left corner. It is
// computed afresh on each call and not cached.
struct FindingDelegate::Layout {
    QFont titleFont;
    QFont textFont;
    QString title;
    QString detail;
    QString advice;
    QRect titleRect;
    QRect detailRect;
    QRect adviceRect;
    int height = 0;
};

// The view is both the parent, which deletes the delegate, and the source of the width in
// sizeHint().
FindingDelegate::FindingDelegate(QAbstractItemView* view)
    : QStyledItemDelegate(view), m_view(view) {}

FindingDelegate::Layout FindingDelegate::layout(const QStyleOptionViewItem& option,
                                                const QModelIndex& index, int width) const {
    Layout l;
    l.titleFont = CheckStyle::font(option.font, CheckStyle::TextStyle::headline);
    l.textFont = CheckStyle::font(option.font, CheckStyle::TextStyle::callout);
    l.title = index.data(Qt::DisplayRole).toString();
    l.detail = index.data(FindingListModel::DetailRole).toString();
    l.advice = QStringLiteral("→ ") + index.data(FindingListModel::AdviceRole).toString();
    // A width of 300 leaves 300 - 20 - 10 - 6 = 264 for text. A width of 60 would leave 24, so the
    // floor of 40 applies.
    const int textWidth = std::max(40, width - symbolSize - gap - 2 * padding);
    const int left = padding + symbolSize + gap;
    const auto block = [&](const QFont& font, const QString& text, int top) {
        // The very tall rectangle leaves the width as the only limit, so the bounds give the full
        // wrapped height.
        const QRect bounds = QFontMetrics(font).boundingRect(QRect(left, top, textWidth, 100000),
                                                             Qt::TextWordWrap, text);
        // An empty text still takes one line, which keeps the blocks below in their usual places.
        return QRect(left, top, textWidth, std::max(bounds.height(), QFontMetrics(font).height()));
    };
    l.titleRect = block(l.titleFont, l.title, padding);
    // QRect::bottom() is the last row of pixels inside, hence the + 1. A title at top 3 with
    // height 16 ends at 18, so the detail starts at 18 + 1 + 3 = 22.
    l.detailRect = block(l.textFont, l.detail, l.titleRect.bottom() + 1 + lineGap);
    l.adviceRect = block(l.textFont, l.advice, l.detailRect.bottom() + 1 + lineGap);
    // The row is never lower than the symbol with padding above and below, 20 + 3 + 3 = 26.
    l.height = std::max(l.adviceRect.bottom() + 1, symbolSize + padding) + padding;
    return l;
}

QSize FindingDelegate::sizeHint(const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    // The viewport's width stands in for the row's width, which paint() reads from option.rect.
    const int width = m_view->viewport()->width();
    return {width, layout(option, index, width).height};
}

void FindingDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const {
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    // The style draws just the row's panel, such as hover or selection; symbol and texts are
    // painted below.
    background.text.clear();
    background.icon = QIcon();
    QStyle* style = option.widget != nullptr ? option.widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &background, painter, option.widget);

    const Layout l = layout(option, index, option.rect.width());
    // The painter is shared with other rows, so the shifted origin, font and pen must be undone by
    // restore().
    painter->save();
    painter->translate(option.rect.topLeft());
    const auto severity =
        static_cast<ProjectIssue::Severity>(index.data(FindingListModel::SeverityRole).toInt());
    symbolIcon(CheckStyle::severitySymbol(severity))
        .paint(painter, QRect(padding, padding, symbolSize, symbolSize));
    const QPalette& palette = option.palette;
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    const QColor primary = palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
    // On a selected row the secondary texts take the highlight's text colour too, since the
    // placeholder colour is meant for the normal background.
    const QColor secondary = selected ? primary : palette.color(QPalette::PlaceholderText);
    // Titles and details may hold block and page names: drawn as plain text, never markup.
    painter->setFont(l.titleFont);
    painter->setPen(primary);
    painter->drawText(l.titleRect, Qt::TextWordWrap, l.title);
    painter->setFont(l.textFont);
    painter->setPen(secondary);
    painter->drawText(l.detailRect, Qt::TextWordWrap, l.detail);
    painter->setPen(primary);
    painter->drawText(l.adviceRect, Qt::TextWordWrap, l.advice);
    painter->restore();
}

} // namespace tarvik
