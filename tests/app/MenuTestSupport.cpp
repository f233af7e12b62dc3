#include "app/MenuTestSupport.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

namespace tarvik::test {

namespace {

void collect(const QList<QAction*>& actions, QList<QAction*>& into) {
    for (QAction* action : actions) {
        into.append(action);
        if (action->menu() != nullptr) {
            collect(action->menu()->actions(), into);
        }
    }
}

} // namespace

QAction* menuItem(const QMainWindow& window, const QStringList& path) {
    QList<QAction*> level = window.menuBar()->actions();
    QAction* found = nullptr;
    for (const QString& title : path) {
        found = nullptr;
        for (QAction* action : level) {
            if (action->text() == title) {
                found = action;
                break;
            }
        }
        if (found == nullptr) {
            return nullptr;
        }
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
