/*
 * Shows the project model as a table and keeps two selections in step: the view's rows and the set
 * of ids in the window's state. A change by the user goes out through takeSelection(), which
 * stores the ids and reports the change. A model reset comes back in through showSelection(),
 * which turns ids into rows again. m_showing keeps the second path from setting off the first.
 */
#include "cloud/CloudProjectTable.h"

#include "cloud/CloudNameDelegate.h"
#include "cloud/CloudOperations.h"
#include "cloud/CloudProjectModel.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>

namespace tarvik {

void openProjects(const CloudProjectsContext& context,
                  const std::vector<TarvikIDClient::CloudProject>& shown,
                  const std::set<std::string>& ids) {
    if (context.state.inTrash()) {
        return;
    }
    for (const auto& project : menuTargets(shown, ids)) {
        context.operations.open(project);
    }
}

CloudProjectTable::CloudProjectTable(CloudProjectModel& model, CloudProjectsContext context,
                                     QWidget* parent)
    : QTableView(parent), m_model(model), m_context(std::move(context)) {
    setModel(&m_model);
    setItemDelegate(new CloudNameDelegate(this));
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    // Rows stay in the order the model was given, and the header below takes no clicks.
    setSortingEnabled(false);
    setShowGrid(false);
    setAlternatingRowColors(true);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    setWordWrap(false);
    verticalHeader()->hide();
    // Room for the date over its device.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() * 2 + 8);
    QHeaderView* header = horizontalHeader();
    header->setSectionResizeMode(CloudProjectModel::name, QHeaderView::Stretch);
    header->setMinimumSectionSize(60);
    header->resizeSection(CloudProjectModel::profile, 110);
    header->resizeSection(CloudProjectModel::date, 170);
    header->resizeSection(CloudProjectModel::size, 80);
    header->setSectionsClickable(false);

    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { takeSelection(); });
    // A reset empties the selection model without a selectionChanged signal, so the ids in the
    // state survive it and can be selected again. Connecting after setModel() lets the view handle
    // the reset first.
    connect(&m_model, &QAbstractItemModel::modelReset, this, [this] { showSelection(); });
    connect(this, &QAbstractItemView::doubleClicked, this,
            [this] { openProjects(m_context, m_model.projects(), m_context.state.selection); });
}

void CloudProjectTable::showSelection() {
    m_showing = true;
    QItemSelection rows;
    for (const std::string& id : m_context.state.selection) {
        // An id without a row in this listing gives -1 and is passed over.
        const int row = m_model.row(id);
        if (row >= 0) {
            rows.select(m_model.index(row, 0),
                        m_model.index(row, CloudProjectModel::columnCount_ - 1));
        }
    }
    // This emits selectionChanged before it returns. Without the flag, takeSelection() would
    // overwrite the state with only the rows found here.
    selectionModel()->select(rows, QItemSelectionModel::ClearAndSelect);
    m_showing = false;
}

void CloudProjectTable::takeSelection() {
    if (m_showing) {
        return;
    }
    // Ids of selected projects that this place does not show stay out of the table's hands.
    std::set<std::string> selection;
    for (const QModelIndex& row : selectionModel()->selectedRows()) {
        selection.insert(row.data(CloudProjectModel::idRole).toString().toStdString());
    }
    // The state is stored before changed() runs, since the listener reads it.
    m_context.state.selection = std::move(selection);
    m_context.changed();
}

QMenu* CloudProjectTable::menuFor(int row) {
    return projectMenuForRow(this, m_model.projects(), row, m_context.menu());
}

void CloudProjectTable::contextMenuEvent(QContextMenuEvent* event) {
    // Below the last row rowAt() gives -1 and no menu comes back. popup() returns at once, so the
    // menu has to outlive this call.
    if (QMenu* menu = menuFor(rowAt(event->pos().y()))) {
        menu->popup(event->globalPos());
    }
}

} // namespace tarvik
