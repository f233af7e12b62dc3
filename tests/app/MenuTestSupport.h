#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QAction;
class QMainWindow;

namespace tarvik::test {

/// A menu text as the menu shows it: without the "&" that marks its access key.
QString shownText(const QString& text);
/// The menu item reached through the titles of the menu bar's menus and submenus, e.g.
/// {"Projekt", "Pořadí bloků", "Přečíslovat bloky"}; nullptr when there is none.
QAction* menuItem(const QMainWindow& window, const QStringList& path);
/// Every item of the menu bar, its submenus' items included.
QList<QAction*> allMenuItems(const QMainWindow& window);

} // namespace tarvik::test
