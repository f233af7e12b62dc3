#pragma once

#include "checking/ProjectIssue.h"

#include <QDialog>

#include <vector>

class QCheckBox;
class QLabel;
class QListView;
class QPushButton;

namespace tarvik {

class EditorState;
class FindingListModel;
class QvnDocument;

/// The sheet that checks the open project and lists its errors, warnings and tips under a
/// one-line verdict. Opening a finding of a block closes the sheet and shows that block on its
/// page, selected. The check runs when the sheet is shown and on "Zkontrolovat znovu".
class ProjectCheckSheet : public QDialog {
    Q_OBJECT

public:
    ProjectCheckSheet(QvnDocument& document, EditorState& state, QWidget* parent = nullptr);

    /// Replaces the findings by those of a fresh check of the document's project.
    void runCheck();
    /// A finding's action: shows its block and closes the sheet; nothing for one without a block.
    void open(const ProjectIssue& issue);

    /// The findings of the last check, in the checker's order.
    const std::vector<ProjectIssue>& issues() const;
    QListView* list() const { return m_list; }
    QCheckBox* showInfoBox() const { return m_showInfo; }
    QPushButton* recheckButton() const { return m_recheck; }
    QLabel* summaryLabel() const { return m_summary; }
    QLabel* summarySymbol() const { return m_symbol; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showSummary();

    QvnDocument& m_document;
    EditorState& m_state;
    FindingListModel* m_model;
    QListView* m_list;
    QCheckBox* m_showInfo;
    QPushButton* m_recheck;
    QLabel* m_symbol;
    QLabel* m_summary;
};

} // namespace tarvik
