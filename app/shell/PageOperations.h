#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QDialog;
class QMessageBox;
class QWidget;

namespace tarvik {

class EditorOptions;
class EditorState;
class PageTabs;
class QvnDocument;

/// The page operations of one project window: new page, rename through a dialog, delete after a
/// confirmation, and the read-only and hidden flags. Each change is one undo step of the
/// document, and each keeps the window's shown page, selection and inspected block consistent.
class PageOperations : public QObject {
    Q_OBJECT

public:
    /// The dialogs and the sound the operations use; tests replace them.
    struct Dialogs {
        /// The rename dialog, its field starting with the name; none when it is cancelled.
        std::function<std::optional<QString>(QWidget* parent, const QString& name)> askNewName;
        /// The delete confirmation of a page; true when the page is to be deleted.
        std::function<bool(QWidget* parent, const QString& caption)> confirmDelete;
        /// The system alert sound of a refused operation.
        std::function<void()> alert;
    };

    enum class Flag { readOnly, hidden };

    /// `window` parents the dialogs and owns the operations.
    PageOperations(QvnDocument& document, EditorState& state, EditorOptions& options,
                   QWidget* window);

    Dialogs& dialogs() { return m_dialogs; }
    /// Carries out what the tabs ask for.
    void connectTabs(PageTabs& tabs);

    /// The page being renamed while the rename dialog is open, and the dialog's text.
    const std::optional<QString>& renaming() const { return m_renaming; }
    const QString& newName() const { return m_newName; }
    void setNewName(const QString& value) { m_newName = value; }
    /// The page whose deletion waits for the confirmation.
    const std::optional<QString>& deleting() const { return m_deleting; }

    /// Appends a page with a free "List N" caption and shows it.
    void addPage();
    /// Writes the opposite of the page's flag; an undo step even when no page has the caption.
    void togglePageFlag(Flag flag, const QString& caption);
    /// Opens the rename dialog for the page and renames it when the dialog is confirmed.
    void rename(const QString& caption);
    /// Renames the page in `renaming` to the trimmed `newName` and closes the dialog. Empty,
    /// taken and kind-changing names (a macro page keeps its "*", a plain page gets none) are
    /// refused with the alert sound; the unchanged name silently.
    void commitRename();
    /// Opens the delete confirmation for the page and deletes it when it is confirmed.
    void remove(const QString& caption);
    /// Deletes the page in `deleting` and closes the confirmation; the last listed page is
    /// refused with the alert sound.
    void commitDelete();

    /// The rename dialog the window shows: title, the field with the name, the two buttons.
    static QDialog* createRenameDialog(QWidget* parent, const QString& name);
    /// The delete confirmation the window shows for a page.
    static QMessageBox* createDeleteConfirmation(QWidget* parent, const QString& caption);
    /// Unicode space separators and tabs off both ends; line breaks stay.
    static QString trimSpaces(const QString& text);

private:
    QWidget* window() const;
    void clearSelection();
    /// Runs an operation of a user action, turning a failure into the window's message, since
    /// nothing may escape into the event loop.
    void guarded(const std::function<void()>& operation);

    QvnDocument& m_document;
    EditorState& m_state;
    EditorOptions& m_options;
    Dialogs m_dialogs;
    std::optional<QString> m_renaming;
    QString m_newName;
    std::optional<QString> m_deleting;
};

} // namespace tarvik
