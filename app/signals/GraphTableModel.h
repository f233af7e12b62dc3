#pragma once

#include <QAbstractTableModel>
#include <QString>

#include <string>
#include <vector>

namespace tarvik {

class GraphRecorder;

/// The graph's table: a time column and one column per charted key over the newest samples.
class GraphTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    /// However many samples are recorded, the table holds this many of the newest.
    static constexpr int maxRows = 2000;

    explicit GraphTableModel(const GraphRecorder& recorder, QObject* parent = nullptr);

    /// The charted keys and their column titles, in column order; resets the table.
    void setColumns(std::vector<std::string> keys, std::vector<QString> titles);
    /// The recorder's samples changed.
    void refresh();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    const GraphRecorder& m_recorder;
    std::vector<std::string> m_keys;
    std::vector<QString> m_titles;
};

} // namespace tarvik
