#pragma once

#include <QLibraryInfo>
#include <QString>

class QObject;
class QTranslator;

namespace tarvik {

/// Gives Qt's own texts (the buttons and titles of the file, message, colour and print dialogs)
/// in Czech: installs the "qtbase_cs" catalogue of that folder into the application, owned by
/// `owner`. Nullptr when the folder has no such catalogue; Qt then keeps its English texts and
/// nothing else changes.
QTranslator*
installQtTranslation(QObject* owner,
                     const QString& folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath));

} // namespace tarvik
