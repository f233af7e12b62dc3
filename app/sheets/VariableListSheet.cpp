/*
 * Compiles the project and shows the resulting variables in a table that can be narrowed by name.
 * The work is split in two: compile() replaces the cached variables, and refresh() rebuilds the
 * table from that cache and the current filter. A new document revision runs both in that order,
 * while a filter edit runs only the second, so typing does not compile anything.
 */
#include "sheets/VariableListSheet.h"

#include "shell/ProgramCompile.h"
#include "shell/QvnDocument.h"
#include "sheets/ListSheetFrame.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tarvik {

VariableListSheet::VariableListSheet(QvnDocument& document, QWidget* parent)
    : QDialog(parent), m_document(document), m_table(new QTableWidget) {
    QLineEdit* filter = nullptr;
    // The frame sets filter to the line edit it creates, so the connection below must come after
    // this call.
    QVBoxLayout* layout = ListSheetFrame::build(*this, QStringLiteral("Seznam proměnných"), filter);
    setFixedSize(600, 520);
    connect(filter, &QLineEdit::textChanged, this, &VariableListSheet::setFilter);

    ListSheetFrame::prepareTable(*m_table, {QStringLiteral("Proměnná"), QStringLiteral("Typ"),
                                            QStringLiteral("Adresa v PLC")});
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->setColumnWidth(1, 60);
    m_table->setColumnWidth(2, 120);
    layout->addWidget(m_table, 1);

    auto* footer = new QHBoxLayout;
    footer->addStretch(1);
    auto* close = new QPushButton(QStringLiteral("Zavřít"));
    close->setDefault(true);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    footer->addWidget(close);
    layout->addLayout(footer);
    // The sheet is the context object, so the connection ends with it. Refreshing before compiling
    // would show the variables of the previous revision.
    connect(&m_document, &QvnDocument::revisionChanged, this, [this] {
        compile();
        refresh();
    });
    compile();
    refresh();
}

// The integer case leaves the switch and shares the final return, which also covers a value
// outside the enumerators.
QString VariableListSheet::typeText(const VarRef& ref) {
    switch (ref.kind) {
    case VarRef::Kind::bit:
        return QStringLiteral("Bit");
    case VarRef::Kind::integer:
        break;
    case VarRef::Kind::longInt:
        return QStringLiteral("Long");
    case VarRef::Kind::floating:
        return QStringLiteral("Float");
    }
    return QStringLiteral("Int");
}

// Bits and integers share the 510 array, and a bit adds its position inside the element. Index 3
// with bit 7 gives "510[3].7", while an integer at index 3 gives "510[3]".
QString VariableListSheet::address(const VarRef& ref) {
    const QString index = QStringLiteral("[") + QString::number(ref.index) + QStringLiteral("]");
    switch (ref.kind) {
    case VarRef::Kind::bit:
        return QStringLiteral("510") + index + QStringLiteral(".") + QString::number(ref.bit);
    case VarRef::Kind::integer:
        break;
    case VarRef::Kind::longInt:
        return QStringLiteral("511") + index;
    case VarRef::Kind::floating:
        return QStringLiteral("512") + index;
    }
    return QStringLiteral("510") + index;
}

std::vector<VariableListSheet::Row>
VariableListSheet::rows(const std::vector<std::pair<std::string, VarRef>>& variables,
                        const QString& filter) {
    std::vector<Row> rows;
    for (std::size_t i = 0; i < variables.size(); ++i) {
        const QString name = QString::fromStdString(variables[i].first);
        if (filter.isEmpty() || name.contains(filter, Qt::CaseInsensitive)) {
            // The id is the position before filtering: if only the first and third variables
            // match, their rows carry 0 and 2.
            rows.push_back({.id = static_cast<std::int64_t>(i),
                            .name = name,
                            .type = typeText(variables[i].second),
                            .address = address(variables[i].second)});
        }
    }
    return rows;
}

// Works on the cached variables; an empty filter brings all of them back.
void VariableListSheet::setFilter(const QString& filter) {
    m_filter = filter;
    refresh();
}

void VariableListSheet::compile() {
    // Whatever errors the compile reports, the variables it placed are listed.
    m_variables.clear();
    for (const CompiledProgram::Variable& variable :
         compileProject(m_document.project()).variables) {
        m_variables.emplace_back(variable.name, variable.ref);
    }
}

void VariableListSheet::refresh() {
    const std::vector<Row> list = rows(m_variables, m_filter);
    m_table->clearContents();
    // The rows must exist before the cells are set, because setItem() needs a valid row. The table
    // takes ownership of each item and deletes it when it is cleared or replaced.
    m_table->setRowCount(static_cast<int>(list.size()));
    const QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    for (int r = 0; r < static_cast<int>(list.size()); ++r) {
        const Row& row = list[static_cast<std::size_t>(r)];
        m_table->setItem(r, 0, new QTableWidgetItem(row.name));
        m_table->setItem(r, 1, new QTableWidgetItem(row.type));
        auto* address = new QTableWidgetItem(row.address);
        address->setFont(mono);
        m_table->setItem(r, 2, address);
    }
}

} // namespace tarvik
