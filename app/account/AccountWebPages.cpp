#include "account/AccountWebPages.h"

#include "shell/WebPage.h"

#include <QDesktopServices>

namespace tarvik {

QUrl AccountWebPages::accountPage() {
    return webPage(QStringLiteral("ucet/"));
}

QUrl AccountWebPages::registrationPage() {
    return webPage(QStringLiteral("ucet/#registrace"));
}

std::function<bool(const QUrl&)>& AccountWebPages::opener() {
    static std::function<bool(const QUrl&)> open = [](const QUrl& url) {
        return QDesktopServices::openUrl(url);
    };
    return open;
}

bool AccountWebPages::open(const QUrl& url) {
    return opener()(url);
}

} // namespace tarvik
