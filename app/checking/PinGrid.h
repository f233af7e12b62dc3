#pragma once

#include <QString>
#include <QWidget>

#include <vector>

class QGridLayout;
class QLabel;

namespace tarvik {

/// Two columns of plain texts: a pin name in a monospaced font and the secondary colour, then
/// what it holds. Rows are updated in place, so a scrolled view stays where it is.
class PinGrid : public QWidget {
    Q_OBJECT

public:
    struct Row {
        QString pin;
        QString text;
        /// The text in the secondary colour (an output that goes nowhere).
        bool secondary = false;
    };

    explicit PinGrid(QWidget* parent = nullptr);

    void setRows(const std::vector<Row>& rows);
    int rowCount() const { return static_cast<int>(m_rows.size()); }
    QLabel* pinLabel(int row) const { return m_rows.at(static_cast<std::size_t>(row)).first; }
    QLabel* textLabel(int row) const { return m_rows.at(static_cast<std::size_t>(row)).second; }

private:
    QGridLayout* m_grid;
    std::vector<std::pair<QLabel*, QLabel*>> m_rows;
};

} // namespace tarvik
