#pragma once

#include <QObject>

#include <functional>
#include <vector>

class QAction;
class QActionGroup;
class QMainWindow;
class QMenu;
class QUndoGroup;

namespace tarvik {

class Application;
class CloudCommands;
class CloudLibrary;
class EditorState;
class KalmetImportCommand;
class QvnDocument;

/// The menu bar of a project window: Soubor, Úpravy, Zobrazení, Projekt, Možnosti,
/// Komunikace, Okno and Nápověda, built the same for every window. The commands keep no state:
/// each sets a field or raises a request counter of the window's EditorState, changes an
/// application-wide option, or edits the project (the thread for new blocks) as one undo step.
/// Commands that need the window's document are disabled while the state has none.
///
/// The toolbar carries Ctrl+R, Ctrl+., Ctrl+B and Ctrl+U; no menu item binds them again, since
/// one key bound twice in a window fires neither.
class EditorCommands : public QObject {
    Q_OBJECT

public:
    /// Builds the menus into the window's menu bar.
    EditorCommands(Application& application, EditorState& state, QMainWindow& window);

    /// Runs before a file command saves, copies, moves or reverts the document, so that what
    /// the window still waits to write (a settling breadboard layout) is in it first.
    std::function<void()> beforeFileCommand;
    /// The library the cloud commands create projects in; tests replace it.
    CloudLibrary* cloudLibrary;

    /// The import from Kalmet behind its menu item; tests replace its dialogs.
    KalmetImportCommand& kalmetImport() { return *m_kalmetImport; }

private:
    /// When a command may be chosen.
    enum class Need {
        always,
        document,
        selectedBlock,
        lastAddedBlock,
        visualisation,
        outsideCloud
    };
    using Effect = std::function<void(EditorState&, QvnDocument&)>;

    QAction* add(QMenu* menu, const QString& title, const QKeySequence& shortcut, Need need,
                 Effect effect);
    QMenu* addSubmenu(QMenu* menu, const QString& title, Need need);
    QAction* addOption(QMenu* menu, const QString& title, bool (*read)(const Application&),
                       void (*write)(Application&, bool));
    void updateEnabled();
    bool holds(Need need) const;

    void buildFile();
    /// The cloud commands over the library, opening the cloud window where it shows a failure.
    CloudCommands cloudCommands();
    void buildEdit();
    void buildView();
    void buildProject();
    void buildOptions();
    void buildCommunication();
    void buildWindow();
    void buildHelp();
    void fillThreads(QMenu* menu);
    void fillPaperSizes(QMenu* menu);
    void showHelpOfSelectedBlock(EditorState& state, QvnDocument& document);
    /// Opens the web page, or tells the user its address when no browser opens it.
    void openWebPage(const QString& path);

    Application& m_application;
    EditorState& m_state;
    QMainWindow& m_window;
    QUndoGroup* m_undo;
    KalmetImportCommand* m_kalmetImport;
    std::vector<std::pair<QAction*, Need>> m_guarded;
    /// The check items that show an application-wide value, refreshed before a menu shows.
    std::vector<std::function<void()>> m_refreshers;
};

} // namespace tarvik
