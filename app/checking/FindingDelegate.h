#pragma once

#include <QStyledItemDelegate>

class QAbstractItemView;

namespace tarvik {

/// Paints one finding as a row: its severity symbol, then the title, the detail and the
/// advice, each wrapping to the width of the list. Thousands of rows need no widget each.
class FindingDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit FindingDelegate(QAbstractItemView* view);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    struct Layout;
    Layout layout(const QStyleOptionViewItem& option, const QModelIndex& index, int width) const;

    QAbstractItemView* m_view;
};

} // namespace tarvik
