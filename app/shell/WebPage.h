#pragma once

#include <QString>
#include <QUrl>

namespace tarvik {

/// The address of a page of Tarvik's web site, below its root (e.g. "navody/").
QUrl webPage(const QString& path);

} // namespace tarvik
