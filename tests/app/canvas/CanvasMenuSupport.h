#pragma once

#include "CanvasTestSupport.h"
#include "canvas/CanvasContextMenu.h"
#include "shell/EditorState.h"
#include "shell/QvnDocument.h"

#include <QAction>
#include <QMenu>
#include <QStringList>

#include <initializer_list>
#include <memory>
#include <string>

namespace tarvik::test {

/// A document and a window state to open canvas menus and sheets on.
struct MenuFixture {
    QvnDocument document;
    EditorState state;

    QvnProject& project() { return document.project(); }
    /// The whole project as file text, for telling what a step changed and what undo restored.
    std::string text() { return project().data(QvnProject::FileFormat::tarvikXML); }
    /// Undo steps up to the current one.
    int steps() const;
    QString lastStep() const;
    void undo();
};

/// The entry reached through the titles of its submenus; nullptr when one is missing.
QAction* entry(QMenu& menu, std::initializer_list<const char*> path);
/// The titles of a menu's entries, "-" for a divider.
QStringList titles(QMenu& menu);

} // namespace tarvik::test
