#pragma once

#include "checking/ProjectIssue.h"

#include <QAbstractListModel>

#include <vector>

namespace tarvik {

/// The findings of a check as list rows, in the checker's order; tips only while shown.
class FindingListModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role { DetailRole = Qt::UserRole + 1, AdviceRole, SeverityRole };

    explicit FindingListModel(QObject* parent = nullptr);

    /// Replaces every finding.
    void setIssues(std::vector<ProjectIssue> issues);
    const std::vector<ProjectIssue>& issues() const { return m_issues; }
    void setShowInfo(bool show);
    bool showInfo() const { return m_showInfo; }
    /// The finding of a row, nullptr for an invalid index.
    const ProjectIssue* issue(const QModelIndex& index) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    /// The title as display text; detail, advice and severity in their roles.
    QVariant data(const QModelIndex& index, int role) const override;

private:
    void rebuildRows();

    std::vector<ProjectIssue> m_issues;
    bool m_showInfo = true;
    /// Positions in m_issues of the listed findings.
    std::vector<std::size_t> m_rows;
};

} // namespace tarvik
