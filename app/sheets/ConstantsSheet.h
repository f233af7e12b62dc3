#pragma once

#include <QDialog>
#include <QString>

#include <cstdint>
#include <optional>

class QLineEdit;
class QListWidget;
class QPushButton;
class QVBoxLayout;

namespace tarvik {

class ConstantEditor;
class QvnDocument;

/// The project's constants and parameters: a filtered list, adding, removing and duplicating,
/// and the editor of the selected one. Every change is its own undo step.
class ConstantsSheet : public QDialog {
    Q_OBJECT

public:
    explicit ConstantsSheet(QvnDocument& document, QWidget* parent = nullptr);

    const std::optional<std::int64_t>& selected() const { return m_selected; }
    void select(std::optional<std::int64_t> id);
    void setFilter(const QString& filter);
    QListWidget* list() const { return m_list; }
    /// The editor of the selected constant, nullptr while none is open.
    ConstantEditor* editor() const { return m_editor; }

    void addConstant();
    void removeSelected();
    void duplicateSelected();

private:
    void refreshList();
    void rebuildEditor();

    QvnDocument& m_document;
    QString m_filter;
    std::optional<std::int64_t> m_selected;
    QListWidget* m_list;
    QPushButton* m_remove;
    QPushButton* m_duplicate;
    QVBoxLayout* m_editorArea;
    QWidget* m_editorContent = nullptr;
    ConstantEditor* m_editor = nullptr;
};

} // namespace tarvik
