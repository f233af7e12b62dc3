#pragma once

#include "cloud/CloudLibrary.h"

#include <QDialog>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QListWidget;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace tarvik {

class CloudOperations;
class QvnProject;

/// The versions the service keeps of one cloud project: what changed from the chosen one to
/// the current one, making it current again, or opening it as a new project.
class CloudHistorySheet : public QDialog {
    Q_OBJECT

public:
    CloudHistorySheet(TarvikIDClient::CloudProject project, CloudOperations& operations,
                      QWidget* parent = nullptr);
    ~CloudHistorySheet() override;

    /// Lists the versions and fetches the current content; then chooses the version before
    /// the current one. The sheet starts it when it opens.
    void load();
    /// Chooses a version (none clears the choice) and starts its comparison.
    void select(std::optional<std::int64_t> revision);
    void restore(std::int64_t revision);
    void openAsCopy(std::int64_t revision);

    const std::vector<CloudLibrary::Version>& versions() const { return m_versions; }
    std::optional<std::int64_t> selected() const { return m_selected; }
    const std::optional<std::vector<std::string>>& changes() const { return m_changes; }
    const std::optional<QString>& message() const { return m_message; }
    const std::optional<QString>& problem() const { return m_problem; }
    bool working() const { return m_working; }

    /// "Historie verzí – " and the name of the copy made of a version: the project's name,
    /// " (verze z ", the stamp and ")", cut to 120 characters.
    static QString copyName(const QString& projectName, const QString& stamp);

protected:
    /// The first showing starts the loading.
    void showEvent(QShowEvent* event) override;

private:
    using Bytes = std::vector<std::uint8_t>;

    /// The version's content, from the sheet's cache when it was fetched before.
    void versionData(std::int64_t revision, std::function<void(Outcome<Bytes>)> done);
    /// Marks the sheet working and hands the version's content to `use` while the sheet is still
    /// open; a failed fetch ends the work with its message.
    void workOnVersion(std::int64_t revision, std::function<void(Bytes)> use);
    void loadChanges(std::function<void()> done = {});
    void setProblem(const std::exception_ptr& error);
    void fail(const QString& text);
    void finishRestore(std::optional<QString> text);

    void buildList();
    void refresh();

    TarvikIDClient::CloudProject m_project;
    CloudOperations& m_operations;
    std::vector<CloudLibrary::Version> m_versions;
    std::optional<std::int64_t> m_selected;
    std::optional<std::vector<std::string>> m_changes;
    std::map<std::int64_t, Bytes> m_data;
    std::shared_ptr<const QvnProject> m_current;
    std::optional<QString> m_message;
    std::optional<QString> m_problem;
    bool m_working = false;
    bool m_started = false;

    QListWidget* m_list;
    QStackedWidget* m_detail;
    QLabel* m_placeholder;
    QLabel* m_heading;
    QVBoxLayout* m_lines;
    QPushButton* m_restore;
    QPushButton* m_copy;
    QLabel* m_messageLine;
    QLabel* m_problemLine;
    bool m_filling = false;
};

} // namespace tarvik
