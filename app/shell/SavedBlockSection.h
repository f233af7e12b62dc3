#pragma once

#include "shell/SavedBlock.h"

#include <QObject>
#include <QStringList>

#include <functional>
#include <optional>

class QMenu;
class QVBoxLayout;
class QWidget;

namespace tarvik {

class EditorState;
class QvnDocument;
class SavedBlocks;

/// The "Moje bloky" part of the block library: the section with its header, refresh button,
/// states, rows and message line; the delete and rename dialogs of saved blocks; and the link
/// badge and link entries of the project's macro rows. It keeps the list fresh: a reload when
/// the library appears and whenever the user signs in or out, and the check of linked copies
/// after every edit of the project.
class SavedBlockSection : public QObject {
    Q_OBJECT

public:
    /// The dialogs; tests replace them.
    struct Dialogs {
        /// "Smazat … z Moje bloky?"; true for "Smazat".
        std::function<bool(QWidget* parent, const SavedBlock& block)> confirmDelete;
        /// "Přejmenovat blok" with the field holding the name; none when cancelled.
        std::function<std::optional<QString>(QWidget* parent, const SavedBlock& block)> askName;
    };

    /// `palette` parents the dialogs and owns the section.
    SavedBlockSection(QvnDocument& document, EditorState& state, SavedBlocks& saved,
                      QWidget* palette);

    Dialogs& dialogs() { return m_dialogs; }

    /// The saved blocks matching the library's query, in list order.
    std::vector<SavedBlock> matchingBlocks(const QString& query) const;
    /// What the section shows; the palette redraws when it changes.
    QStringList signature(const QString& query) const;
    /// Adds the section to the library's rows; nothing while a search text is typed and no
    /// saved block matches it.
    void addTo(QVBoxLayout& rows, const QString& search);

    /// The symbol after the name of a macro row: none unlinked, "arrow.down.circle" when a
    /// newer saved version exists, else "icloud".
    std::optional<QString> linkBadge(const QString& macroName) const;
    /// The "Moje bloky" entries of a macro row's context menu.
    void addLinkEntries(QMenu& menu, const QString& macroName);
    /// The context menu of a saved block's row.
    QMenu* createRowMenu(const SavedBlock& block, QWidget* parent);

    /// Inserts a copy of the block and asks the canvas to place it.
    void insert(const SavedBlock& block);
    void remove(const SavedBlock& block);
    void rename(const SavedBlock& block);
    /// "Uložit pro všechny projekty (Moje bloky)…" of a macro.
    void saveForAll(const QString& macroName);

private:
    QWidget* palette() const;
    QWidget* createRow(const SavedBlock& block);
    QWidget* createHeader();
    QWidget* createMessageLine(const QString& message);

    QvnDocument& m_document;
    EditorState& m_state;
    SavedBlocks& m_saved;
    Dialogs m_dialogs;
};

} // namespace tarvik
