#pragma once

#include <QString>

namespace tarvik {

/// A name as a menu item shows it unchanged: a lone "&" would mark a shortcut letter.
QString menuText(QString name);

} // namespace tarvik
