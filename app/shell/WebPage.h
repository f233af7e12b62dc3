#pragma once

#include <QString>
#include <QUrl>

namespace tarvik {

/// The address of a page of Tarvik's web site, below its root (e.g. "navody/").
QUrl webPage(const QString& path);

/// What to say when no browser opened a page: its address, for the user to copy.
QString unopenedPageMessage(const QUrl& url);

} // namespace tarvik
