/*
 * Presents the recorder's newest samples as a table, with time in the first column and one column
 * per chosen key after it. Nothing is cached: row count and cells are read from the recorder on
 * request. The owner must therefore call refresh() after the samples change, so that views drop
 * the old row count.
 */
#include "signals/GraphTableModel.h"

#include "signals/GraphRecorder.h"
#include "simulator/NumberText.h"

#include <QFont>
#include <QFontDatabase>

#include <algorithm>

namespace tarvik {

// Only a reference is kept, so the recorder must outlive the model.
GraphTableModel::GraphTableModel(const GraphRecorder& recorder, QObject* parent)
    : QAbstractTableModel(parent), m_recorder(recorder) {}

// Both lists must have the same length and order: the column count comes from the keys, while
// headerData() indexes the titles with the same numbers.
void GraphTableModel::setColumns(std::vector<std::string> keys, std::vector<QString> titles) {
    beginResetModel();
    m_keys = std::move(keys);
    m_titles = std::move(titles);
    endResetModel();
}

void GraphTableModel::refresh() {
    beginResetModel();
    endResetModel();
}

int GraphTableModel::rowCount(const QModelIndex& parent) const {
    // A table has no child rows, so a valid parent gets none.
    if (parent.isValid()) {
        return 0;
    }
    return static_cast<int>(std::min<std::size_t>(m_recorder.samples().size(), maxRows));
}

int GraphTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_keys.size()) + 1;
}

QVariant GraphTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) {
        return {};
    }
    if (role == Qt::TextAlignmentRole) {
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    }
    if (role == Qt::FontRole) {
        QFont digits = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        digits.setPointSize(11);
        return digits;
    }
    if (role != Qt::DisplayRole) {
        return {};
    }
    const auto& samples = m_recorder.samples();
    // Skips the samples older than the last maxRows: with maxRows + 5 samples, row 0 shows
    // samples[5].
    const std::size_t first = samples.size() - static_cast<std::size_t>(rowCount());
    const GraphRecorder::Sample& sample = samples[first + static_cast<std::size_t>(index.row())];
    if (index.column() == 0) {
        return QString::fromStdString(NumberText::fixed(sample.t, 3));
    }
    // Column 0 is the time, so column 3 reads m_keys[2]. A sample without that key gives an empty
    // cell rather than a 0.
    const auto value = sample.values.find(m_keys[static_cast<std::size_t>(index.column() - 1)]);
    return value != sample.values.end() ? QString::fromStdString(NumberText::general(value->second))
                                        : QString();
}

QVariant GraphTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal) {
        return {};
    }
    if (role == Qt::FontRole) {
        QFont bold;
        bold.setPointSize(11);
        bold.setBold(true);
        return bold;
    }
    if (role == Qt::TextAlignmentRole) {
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    }
    if (role != Qt::DisplayRole) {
        return {};
    }
    return section == 0 ? QStringLiteral("t [s]") : m_titles[static_cast<std::size_t>(section - 1)];
}

} // namespace tarvik
