/*
 * Turns a place into the title and symbol its sidebar row shows. The fixed kinds return constants,
 * while a folder breaks out of either switch to the shared code below it.
 */
#include "cloud/CloudPlace.h"

#include <QStringList>

namespace tarvik {

QString CloudPlace::title() const {
    switch (kind) {
    case Kind::recent:
        return QStringLiteral("Nedávné");
    case Kind::all:
        return QStringLiteral("Všechny projekty");
    case Kind::favorites:
        return QStringLiteral("Oblíbené");
    case Kind::sharedWithMe:
        return QStringLiteral("Sdíleno se mnou");
    case Kind::trash:
        return QStringLiteral("Koš");
    case Kind::folder:
        break;
    }
    // Empty parts are skipped, so "Škola/3. ročník/" still gives "3. ročník". A path without a
    // level, such as "/", is shown as it stands.
    const QStringList levels = path.split(u'/', Qt::SkipEmptyParts);
    return levels.isEmpty() ? path : levels.last();
}

QString CloudPlace::symbol() const {
    switch (kind) {
    case Kind::recent:
        return QStringLiteral("clock");
    case Kind::all:
        return QStringLiteral("icloud");
    case Kind::favorites:
        return QStringLiteral("star");
    case Kind::sharedWithMe:
        return QStringLiteral("person.2");
    case Kind::trash:
        return QStringLiteral("trash");
    case Kind::folder:
        break;
    }
    return QStringLiteral("folder");
}

} // namespace tarvik
