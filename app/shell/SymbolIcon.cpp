#include "shell/SymbolIcon.h"

#include "Resources.h"

#include <QFileInfo>

namespace tarvik {

QIcon symbolIcon(const QString& name) {
    const QString path =
        QString::fromStdString(resourcePath("icons/" + name.toStdString() + ".svg").string());
    if (!QFileInfo::exists(path)) {
        return {};
    }
    return QIcon(path);
}

} // namespace tarvik
