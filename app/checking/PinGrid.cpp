/*
 * Shows rows of pin name and text as pairs of labels in a grid. setRows() first matches the number
 * of pairs to the rows, then rewrites texts and colours, so existing labels are reused.
 */
#include "checking/PinGrid.h"

#include "checking/CheckStyle.h"

#include <QFontDatabase>
#include <QGridLayout>
#include <QLabel>

namespace tarvik {

PinGrid::PinGrid(QWidget* parent) : QWidget(parent), m_grid(new QGridLayout(this)) {
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setHorizontalSpacing(10);
    m_grid->setVerticalSpacing(4);
    // The text column takes all spare width; the pin column stays as wide as its names.
    m_grid->setColumnStretch(1, 1);
    m_grid->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void PinGrid::setRows(const std::vector<Row>& rows) {
    while (m_rows.size() > rows.size()) {
        // Pairs are removed from the end, so pair i stays in grid row i: going from five rows to
        // three deletes pairs 4 and 3. Deleting a label also takes it out of the grid.
        delete m_rows.back().first;
        delete m_rows.back().second;
        m_rows.pop_back();
    }
    while (m_rows.size() < rows.size()) {
        // The count before adding is the next free grid row.
        const int row = static_cast<int>(m_rows.size());
        auto* pin = new QLabel(this);
        pin->setTextFormat(Qt::PlainText);
        QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        fixed.setPixelSize(12);
        pin->setFont(fixed);
        pin->setForegroundRole(QPalette::PlaceholderText);
        auto* text = new QLabel(this);
        text->setTextFormat(Qt::PlainText);
        text->setWordWrap(true);
        text->setFont(CheckStyle::font(text->font(), CheckStyle::TextStyle::callout));
        m_grid->addWidget(pin, row, 0, Qt::AlignLeft | Qt::AlignTop);
        m_grid->addWidget(text, row, 1, Qt::AlignLeft | Qt::AlignTop);
        m_rows.emplace_back(pin, text);
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        m_rows[i].first->setText(rows[i].pin);
        m_rows[i].second->setText(rows[i].text);
        // Set on every update, because a reused label may have shown a row of the other kind
        // before.
        m_rows[i].second->setForegroundRole(rows[i].secondary ? QPalette::PlaceholderText
                                                              : QPalette::WindowText);
    }
}

} // namespace tarvik
