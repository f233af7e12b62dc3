#pragma once

#include <QString>
#include <QUrl>

#include <functional>

class QWidget;

namespace tarvik {

/// The address of a page of Tarvik's web site, below its root (e.g. "navody/").
QUrl webPage(const QString& path);

/// What to say when no browser opened a page: its address, for the user to copy.
QString unopenedPageMessage(const QUrl& url);

/// Opens a web address in the desktop's browser. When none starts, a message over `parent`
/// (non-modal, with the address selectable and a button that copies it) tells the user so,
/// and the result is false. Every link of the program opens through here.
bool openWebLink(const QUrl& url, QWidget* parent);

/// How an address is handed to the desktop: its URL handler; tests put their own in its place.
std::function<bool(const QUrl&)>& webLinkOpener();

} // namespace tarvik
