#pragma once

#include <QDialog>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

class QPushButton;
class QTableWidget;

namespace tarvik {

class EditorState;
class QvnDocument;
class QvnProject;

/// Every block of the project in one table, filtered by name or type; a row jumps to its
/// block on the canvas. Changes nothing in the project.
class ModuleListSheet : public QDialog {
    Q_OBJECT

public:
    struct Row {
        std::int64_t id = 0;
        QString name;
        /// The catalog type, "?" for an unknown GUID.
        QString type;
        QString page;
        std::int64_t thread = 0;
        std::int64_t order = 0;
    };

    ModuleListSheet(QvnDocument& document, EditorState& state, QWidget* parent = nullptr);

    /// The rows whose name or type holds the filter (any case), by page (plain text order),
    /// order and id.
    static std::vector<Row> rows(QvnProject& project, const QString& filter);

    void setFilter(const QString& filter);
    QTableWidget* table() const { return m_table; }
    /// Shows the block's page with exactly the block selected and closes; nothing when the
    /// block is gone.
    void showBlock(std::int64_t id);

private:
    void refresh();
    std::optional<std::int64_t> selectedID() const;

    QvnDocument& m_document;
    EditorState& m_state;
    QString m_filter;
    QTableWidget* m_table;
    QPushButton* m_show;
};

} // namespace tarvik
