/*
 * Keeps all findings in one vector and, in a second, the positions of those currently listed. Both
 * setters change the data and call rebuildRows() inside a model reset, so views do not read rows
 * that are out of step. A pointer from issue() points into the findings and is valid only until
 * the next setIssues().
 */
#include "checking/FindingListModel.h"

namespace tarvik {

FindingListModel::FindingListModel(QObject* parent) : QAbstractListModel(parent) {}

void FindingListModel::setIssues(std::vector<ProjectIssue> issues) {
    beginResetModel();
    m_issues = std::move(issues);
    rebuildRows();
    endResetModel();
}

void FindingListModel::setShowInfo(bool show) {
    // An unchanged value must not reset the model, as a reset makes views drop their current item
    // and selection.
    if (show == m_showInfo) {
        return;
    }
    beginResetModel();
    m_showInfo = show;
    rebuildRows();
    endResetModel();
}

void FindingListModel::rebuildRows() {
    m_rows.clear();
    for (std::size_t i = 0; i < m_issues.size(); ++i) {
        // With error, tip and warning in that order, hidden tips give rows {0, 2} and shown tips
        // {0, 1, 2}.
        if (m_showInfo || m_issues[i].severity != ProjectIssue::Severity::info) {
            m_rows.push_back(i);
        }
    }
}

const ProjectIssue* FindingListModel::issue(const QModelIndex& index) const {
    if (!index.isValid() || index.row() < 0 ||
        static_cast<std::size_t>(index.row()) >= m_rows.size()) {
        return nullptr;
    }
    // Goes from row to finding through m_rows: with rows {0, 2}, row 1 is finding 2.
    return &m_issues[m_rows[static_cast<std::size_t>(index.row())]];
}

int FindingListModel::rowCount(const QModelIndex& parent) const {
    // A flat list has children only under the invalid root index.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QVariant FindingListModel::data(const QModelIndex& index, int role) const {
    const ProjectIssue* found = issue(index);
    if (found == nullptr) {
        return {};
    }
    switch (role) {
    case Qt::DisplayRole:
        return QString::fromStdString(found->title);
    case DetailRole:
        return QString::fromStdString(found->detail);
    case AdviceRole:
        return QString::fromStdString(found->advice);
    case SeverityRole:
        return static_cast<int>(found->severity);
    default:
        return {};
    }
}

} // namespace tarvik
