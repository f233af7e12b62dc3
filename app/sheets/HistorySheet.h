#pragma once

#include "project/ProjectHistory.h"

#include <QDialog>
#include <QString>

#include <optional>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QVBoxLayout;

namespace tarvik {

class QvnDocument;

/// The versions of the open project kept by the local history: recording the current state
/// with a note, the program changes from a version to now, restoring a version as one undo step
/// and deleting one.
class HistorySheet : public QDialog {
    Q_OBJECT

public:
    HistorySheet(QvnDocument& document, ProjectHistory& history, QWidget* parent = nullptr);

    /// "3 bloků · 1 list · 2 kB".
    static QString summary(const ProjectHistory::Version& version);
    /// The version's date as the list shows it.
    static QString dateText(const ProjectHistory::Version& version);

    const std::vector<ProjectHistory::Version>& versions() const { return m_versions; }
    const std::optional<std::string>& selected() const { return m_selected; }
    void select(const std::string& id);
    QLineEdit* noteField() const { return m_note; }
    QListWidget* list() const { return m_list; }
    /// The outcome last shown at the bottom.
    QString message() const;

    void reload();
    void rememberNow();
    void restore(const QvnProject& snapshot, const ProjectHistory::Version& version);
    void remove(const ProjectHistory::Version& version);

private:
    void refreshList();
    void refreshDetail();
    void showMessage(const QString& text, bool failure);

    QvnDocument& m_document;
    ProjectHistory& m_history;
    std::vector<ProjectHistory::Version> m_versions;
    std::optional<std::string> m_selected;
    QLineEdit* m_note;
    QListWidget* m_list;
    QVBoxLayout* m_detailArea;
    QWidget* m_detail = nullptr;
    QLabel* m_message;
};

} // namespace tarvik
