#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace tarvik {

class Application;
class DocumentWindow;
class EditorState;
class QvnDocument;

/// The open documents, each with its one project window (made by the installed
/// `WindowFactory`): new, open, save, save as, and the
/// question before a changed document closes. Main thread only.
class DocumentController : public QObject {
    Q_OBJECT

public:
    /// The answer to "save the changes?" before a changed document closes.
    enum class SaveChoice { save, discard, cancel };

    /// The dialogs the controller asks; tests replace them.
    struct Dialogs {
        /// A project file to open; empty when the user cancels.
        std::function<QString(QWidget* parent)> chooseOpenPath;
        /// A file to save to, asked under the title, starting from the suggested path; empty
        /// when the user cancels.
        std::function<QString(QWidget* parent, const QString& title, const QString& suggested)>
            chooseSavePath;
        std::function<SaveChoice(QWidget* parent, const QString& documentName)> askToSave;
        std::function<void(QWidget* parent, const QString& title, const QString& message)>
            showError;
    };

    explicit DocumentController(Application& application, QObject* parent = nullptr);

    Dialogs& dialogs() { return m_dialogs; }

    /// A window with a new empty project.
    DocumentWindow* newDocument();
    /// Opens the file in a new window, or raises the window that shows it already; the reader's
    /// message when it cannot be opened (then no window opens).
    std::optional<QString> openFile(const QString& path);
    /// Opens each file, showing the error of each that fails.
    void openFiles(const QStringList& paths, QWidget* parent = nullptr);
    /// Asks for a file and opens it.
    void chooseAndOpen(QWidget* parent);

    /// Saves to the document's file; a document never saved or read from the older editor's
    /// format goes through saveAs(). False when it was not saved (cancelled, or the error
    /// shown).
    bool save(QvnDocument& document, QWidget* parent);
    /// Asks for a native project file (".jzt" is added when missing) under the panel's title
    /// and saves there. A project read from a file is proposed beside it; one without a file
    /// in the folder a project was last opened from or saved to, else in the documents folder.
    bool saveAs(QvnDocument& document, QWidget* parent,
                const QString& title = QStringLiteral("Uložit jako"));
    /// Before a window closes: true when it may close (unchanged, saved, or changes discarded).
    bool confirmClose(QvnDocument& document, QWidget* parent);
    /// Closes every project window, each asking about its changes; false when one stays open.
    bool closeAll();

    /// The open project windows, in opening order.
    QList<DocumentWindow*> windows() const;
    /// The state of the project window in front, none when no project window is active.
    EditorState* activeState() const;

    /// Takes the document over and shows it in a new project window.
    DocumentWindow* show(QvnDocument* document);

private:
    Application& m_application;
    Dialogs m_dialogs;
    /// The folder of the project file last opened or saved; empty before the first.
    QString m_lastFolder;
    /// Kept as QObject so that a window is forgotten by address while it is being destroyed.
    QList<QObject*> m_windows;
};

} // namespace tarvik
