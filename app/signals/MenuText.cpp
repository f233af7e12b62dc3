/*
 * Doubles every ampersand in a name, so "A&B" becomes "A&&B".
 */
#include "signals/MenuText.h"

namespace tarvik {

QString menuText(QString name) {
    return name.replace(u'&', QStringLiteral("&&"));
}

} // namespace tarvik
