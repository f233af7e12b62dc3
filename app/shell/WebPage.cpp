#include "shell/WebPage.h"

namespace tarvik {

QUrl webPage(const QString& path) {
    return QUrl(QStringLiteral("https://www.tarvik.cz/") + path);
}

QString unopenedPageMessage(const QUrl& url) {
    return QStringLiteral("Odkaz se nepodařilo otevřít v prohlížeči. Zkopíruj si adresu a otevři "
                          "ji ručně:\n\n") +
           url.toString();
}

} // namespace tarvik
