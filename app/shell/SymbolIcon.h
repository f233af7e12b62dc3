#pragma once

#include <QIcon>
#include <QString>

namespace tarvik {

/// The icon of a named symbol ("sun.max", "moon" ...): the SVG file of that name in the
/// resources' icons folder; a null icon when there is none.
QIcon symbolIcon(const QString& name);

} // namespace tarvik
