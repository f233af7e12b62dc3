/*
 * Loads Qt's Czech texts and installs them, deleting the translator if either step fails so that
 * the owner keeps no unused object.
 */
#include "shell/QtTranslation.h"

#include <QCoreApplication>
#include <QTranslator>

namespace tarvik {

QTranslator* installQtTranslation(QObject* owner, const QString& folder) {
    auto* translator = new QTranslator(owner);
    if (!translator->load(QStringLiteral("qtbase_cs"), folder) ||
        !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return nullptr;
    }
    return translator;
}

} // namespace tarvik
