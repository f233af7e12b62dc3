/*
 * Fills a table with one row per block of the project and turns a chosen row into the editor's
 * page and selection. A change of the filter text or of the document's revision runs refresh,
 * which has rows collect, filter and sort the blocks and then builds the cells anew. A block's id
 * travels inside the cells, so the selection and a double click lead back to the block without a
 * separate index. The project is only read; showBlock changes the editor state alone.
 */
#include "sheets/ModuleListSheet.h"

#include "catalog/BlockCatalog.h"
#include "project/QvnProject.h"
#include "shell/EditorState.h"
#include "shell/QvnDocument.h"
#include "sheets/ListSheetFrame.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <tuple>

namespace tarvik {

namespace {

// Each cell carries the block's id under UserRole, so whichever cell is clicked or selected first
// identifies the row. The cast to qlonglong gives QVariant a type it accepts where std::int64_t is
// a long. With digits set, the fixed-width font lines up the figures of a column.
QTableWidgetItem* cell(const QString& text, std::int64_t id, bool digits = false) {
    auto* item = new QTableWidgetItem(text);
    item->setData(Qt::UserRole, static_cast<qlonglong>(id));
    if (digits) {
        item->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    }
    return item;
}

} // namespace

ModuleListSheet::ModuleListSheet(QvnDocument& document, EditorState& state, QWidget* parent)
    : QDialog(parent), m_document(document), m_state(state), m_table(new QTableWidget),
      m_show(new QPushButton(QStringLiteral("Zobrazit"))) {
    QLineEdit* filter = nullptr;
    QVBoxLayout* layout = ListSheetFrame::build(*this, QStringLiteral("Seznam bloků"), filter);
    setFixedSize(720, 520);
    connect(filter, &QLineEdit::textChanged, this, &ModuleListSheet::setFilter);

    ListSheetFrame::prepareTable(*m_table, {QStringLiteral("Název"), QStringLiteral("Typ"),
                                            QStringLiteral("List"), QStringLiteral("Vlákno"),
                                            QStringLiteral("Pořadí"), QStringLiteral("ID")});
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setColumnWidth(3, 60);
    m_table->setColumnWidth(4, 60);
    m_table->setColumnWidth(5, 50);
    // Signals are blocked during refresh, so this handler follows changes of selection between
    // refreshes; refresh sets the button itself.
    connect(m_table, &QTableWidget::itemSelectionChanged, this,
            [this] { m_show->setEnabled(selectedID().has_value()); });
    connect(m_table, &QTableWidget::itemDoubleClicked, this,
            [this](QTableWidgetItem* item) { showBlock(item->data(Qt::UserRole).toLongLong()); });
    layout->addWidget(m_table, 1);

    auto* footer = new QHBoxLayout;
    footer->addStretch(1);
    auto* close = new QPushButton(QStringLiteral("Zavřít"));
    // Keeps this button from becoming the dialog's default by itself when Enter is pressed in the
    // filter field.
    m_show->setAutoDefault(false);
    connect(m_show, &QPushButton::clicked, this, [this] {
        if (const auto id = selectedID()) {
            showBlock(*id);
        }
    });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    footer->addWidget(m_show);
    footer->addWidget(close);
    layout->addLayout(footer);
    // The sheet follows edits made to the document while it is open.
    connect(&m_document, &QvnDocument::revisionChanged, this, &ModuleListSheet::refresh);
    refresh();
}

std::vector<ModuleListSheet::Row> ModuleListSheet::rows(QvnProject& project,
                                                        const QString& filter) {
    const BlockCatalog& catalog = BlockCatalog::shared();
    std::vector<Row> rows;
    for (const QvnModule& module : project.modules()) {
        const XmlNode& node = *module.node;
        // The pointer is null when the catalog has no block for the GUID; the row then stays in
        // the list with the type "?", and typing "?" as the filter finds it.
        const BlockDef* def = catalog.block(module.guid());
        Row row{.id = node.intAttribute("ID").value_or(0),
                .name = QString::fromStdString(node.attribute("NAME").value_or("")),
                .type = def != nullptr ? QString::fromStdString(def->type) : QStringLiteral("?"),
                .page = QString::fromStdString(node.attribute("PAGE").value_or("")),
                .thread = node.intAttribute("THREAD_ID").value_or(0),
                .order = node.intAttribute("ORDER").value_or(0)};
        // An empty filter keeps all rows. Page, thread, order and ID are not searched.
        if (filter.isEmpty() || row.name.contains(filter, Qt::CaseInsensitive) ||
            row.type.contains(filter, Qt::CaseInsensitive)) {
            rows.push_back(std::move(row));
        }
    }
    // Captions compare as bytes, not by the locale: "List 10" before "List 2", "B" before "a".
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
        // Order and id compare as numbers, so order 2 comes before 10 on the same page. Rows equal
        // in all three keys keep the project's order, because the sort is stable.
        return std::make_tuple(a.page.toStdString(), a.order, a.id) <
               std::make_tuple(b.page.toStdString(), b.order, b.id);
    });
    return rows;
}

void ModuleListSheet::setFilter(const QString& filter) {
    m_filter = filter;
    refresh();
}

void ModuleListSheet::showBlock(std::int64_t id) {
    // The block is looked up again by id, since a row holds only a copy of its data. If the lookup
    // fails, the sheet stays open and the editor state is untouched.
    const std::optional<QvnModule> module = m_document.project().module(id);
    if (!module) {
        return;
    }
    m_state.setPage(QString::fromStdString(module->node->attribute("PAGE").value_or("")));
    m_state.setSelection({id});
    m_state.setSelectedModuleID(id);
    accept();
}

void ModuleListSheet::refresh() {
    // The id must be read before the table is cleared, because it is stored in the items that
    // clearContents deletes.
    const std::optional<std::int64_t> selected = selectedID();
    // Rebuilding and reselecting would otherwise emit itemSelectionChanged for half-filled tables.
    const QSignalBlocker blocker(m_table);
    const std::vector<Row> list = rows(m_document.project(), m_filter);
    m_table->clearContents();
    m_table->setRowCount(static_cast<int>(list.size()));
    for (int r = 0; r < static_cast<int>(list.size()); ++r) {
        const Row& row = list[static_cast<std::size_t>(r)];
        m_table->setItem(r, 0, cell(row.name, row.id));
        m_table->setItem(r, 1, cell(row.type, row.id));
        m_table->setItem(r, 2, cell(row.page, row.id));
        m_table->setItem(r, 3, cell(QString::number(row.thread), row.id));
        m_table->setItem(r, 4, cell(QString::number(row.order), row.id, true));
        m_table->setItem(r, 5, cell(QString::number(row.id), row.id, true));
        // Selects by id, not by row number: a block that moved from row 3 to row 7 is found again.
        // Without an earlier selection the comparison is false for every row.
        if (selected == row.id) {
            m_table->selectRow(r);
        }
    }
    m_show->setEnabled(selectedID().has_value());
}

std::optional<std::int64_t> ModuleListSheet::selectedID() const {
    const QList<QTableWidgetItem*> items = m_table->selectedItems();
    if (items.isEmpty()) {
        return std::nullopt;
    }
    // Single selection of whole rows means that all selected items share one row and so one id;
    // the first is enough.
    return items.constFirst()->data(Qt::UserRole).toLongLong();
}

} // namespace tarvik
