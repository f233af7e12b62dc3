/*
 * Finds menu items by the titles a user reads and lists every item, walking from the menu bar's
 * actions down into the submenus.
 */
#include "app/MenuTestSupport.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

namespace tarvik::test {

namespace {

// Depth first in menu order: an item stands before the items of its own submenu.
void collect(const QList<QAction*>& actions, QList<QAction*>& into) {
    for (QAction* action : actions) {
        into.append(action);
        if (action->menu() != nullptr) {
            collect(action->menu()->actions(), into);
        }
    }
}

} // namespace

// "A && B" gives "A & B", and "&Nový" gives "Nový"; an "&" at the very end stays, as there is no
// character left to mark.
QString shownText(const QString& text) {
    QString shown;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // "&&" shows one "&"; a single one only marks the next character.
        if (text[i] == u'&' && i + 1 < text.size()) {
            ++i;
        }
        shown.append(text[i]);
    }
    return shown;
}

QAction* menuItem(const QMainWindow& window, const QStringList& path) {
    QList<QAction*> level = window.menuBar()->actions();
    QAction* found = nullptr;
    for (const QString& title : path) {
        found = nullptr;
        for (QAction* action : level) {
            if (shownText(action->text()) == title) {
                found = action;
                break;
            }
        }
        if (found == nullptr) {
            return nullptr;
        }
        // An item without a submenu leaves an empty level, so a path that goes on below it ends in
        // nullptr.
        level = found->menu() != nullptr ? found->menu()->actions() : QList<QAction*>{};
    }
    return found;
}

QList<QAction*> allMenuItems(const QMainWindow& window) {
    QList<QAction*> items;
    collect(window.menuBar()->actions(), items);
    return items;
}

} // namespace tarvik::test
