#pragma once

#include "cloud/CloudProjectsContext.h"

#include <QTableView>

namespace tarvik {

class CloudProjectModel;

/// The projects of a place as a table: several rows can be selected, a double-click opens
/// them, a right-click offers the menu for the selection (or for the row clicked outside it).
class CloudProjectTable : public QTableView {
    Q_OBJECT

public:
    CloudProjectTable(CloudProjectModel& model, CloudProjectsContext context,
                      QWidget* parent = nullptr);

    /// Selects the rows of the state's selection, after a new listing or a change of view.
    void showSelection();
    /// The context menu for a right-click on the row; null outside the rows.
    QMenu* menuFor(int row);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void takeSelection();

    CloudProjectModel& m_model;
    CloudProjectsContext m_context;
    bool m_showing = false;
};

} // namespace tarvik
