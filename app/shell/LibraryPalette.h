#pragma once

#include "catalog/BlockCatalog.h"

#include <QColor>
#include <QStringList>
#include <QWidget>

#include <set>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QMenu;
class QScrollArea;
class QVBoxLayout;

namespace tarvik {

class EditorState;
class NewBlockFlow;
class PlcProfiles;
class QvnDocument;
class QvnProject;
class SavedBlockSection;

/// The block library of a project window: a searchable list of the catalogue blocks the
/// project's board runs, grouped by category, then the project's macros and custom blocks,
/// then the user's saved blocks ("Moje bloky"). Rows are dragged onto a page or double-clicked;
/// the canvas does the inserting. The palette itself changes the project only by creating or
/// deleting a macro and through the saved blocks' actions. It redraws on every revision of the
/// document, every change of the search text and every change of the saved blocks.
class LibraryPalette : public QWidget {
    Q_OBJECT

public:
    LibraryPalette(QvnDocument& document, EditorState& state, const BlockCatalog& catalog,
                   const PlcProfiles& profiles, QWidget* parent = nullptr);

    /// The search text trimmed of spaces and tabs (line breaks stay) and lower-cased.
    static QString query(const QString& search);
    /// Whether the lower-cased name contains the query; an empty query matches everything.
    static bool matches(const QString& name, const QString& query);
    /// The catalogue groups shown: the blocks the project's profile offers (extension blocks
    /// only when the installed set holds their extension, on the profiles its package allows),
    /// the micro:bit groups first on the micro:bit profile, then filtered by the query over
    /// type, title and description.
    static std::vector<BlockCatalog::Group> catalogGroups(
        QvnProject& project, const QString& search, const BlockCatalog& catalog,
        const PlcProfiles& profiles, const std::set<std::string>& installed = {});
    /// The header of a catalogue group.
    static QString groupTitle(const QString& category);
    /// The row colours of macros and of custom blocks, in the project and in "Moje bloky".
    static QColor macroColor() { return {48, 176, 199}; }
    static QColor customColor() { return {255, 45, 85}; }
    /// The header line of a section.
    static QLabel* createSectionHeader(const QString& text);
    /// The names of the project's custom code blocks, sorted by code points.
    static QStringList customBlockNames(QvnProject& project);
    /// "inputs → outputs" of a macro, the pin names joined by ", ".
    static QString macroDetail(QvnProject& project, const QString& name,
                               const CatalogView& catalog);

    /// The macro names listed under "Makra projektu": macros that are no custom block and match.
    QStringList projectMacros() const;
    /// The custom blocks listed under "Vlastní bloky".
    QStringList customBlocks() const;
    /// Removes the macro page "*" + name, its blocks and every Macro block calling it, as one
    /// undo step "Smazat blok " + name.
    void deleteMacro(const QString& name);
    /// Brings the placed extension blocks to the installed versions' pins, as one undo step
    /// "Aktualizace rozšíření" when any changed.
    void refreshExtensionBlocks();
    /// The context menu of a macro row (custom false) or a custom-block row.
    QMenu* createRowMenu(const QString& name, bool custom, QWidget* parent);

    /// What follows "Nové makro" and "Přidat blok".
    NewBlockFlow& newBlocks() const { return *m_newBlocks; }
    /// The "Moje bloky" section and the links of the macros to it.
    SavedBlockSection& savedSection() const { return *m_savedSection; }

signals:
    /// "Nové makro" and "Přidat blok": the new-block flows take over.
    void newMacroRequested();
    void newCustomBlockRequested();
    /// "Rozšíření": the extension store; the palette opens its sheet when a store is installed.
    void storeRequested();
    /// "Přihlásit se…" of a new block for all projects: the account window.
    void accountWindowRequested();

private:
    void rebuild();
    void addSectionHeader(const QString& text);
    void addMacroRow(const QString& name, bool custom);
    void addNewButton(const QString& text, const QString& toolTip,
                      void (LibraryPalette::*signal)());

    QvnDocument& m_document;
    EditorState& m_state;
    const BlockCatalog& m_catalog;
    const PlcProfiles& m_profiles;
    QLineEdit* m_search;
    QScrollArea* m_scroll;
    NewBlockFlow* m_newBlocks;
    SavedBlockSection* m_savedSection;
    QVBoxLayout* m_rows = nullptr;
    /// What the rows were last drawn from.
    QStringList m_shown;
};

} // namespace tarvik
