#include "shell/WebPage.h"

namespace tarvik {

QUrl webPage(const QString& path) {
    return QUrl(QStringLiteral("https://www.tarvik.cz/") + path);
}

} // namespace tarvik
