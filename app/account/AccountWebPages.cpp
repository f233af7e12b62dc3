/*
 * Both links come from webPage(); registration is the account path plus a fragment.
 */
#include "account/AccountWebPages.h"

#include "shell/WebPage.h"

namespace tarvik {

QUrl AccountWebPages::accountPage() {
    return webPage(QStringLiteral("ucet/"));
}

QUrl AccountWebPages::registrationPage() {
    return webPage(QStringLiteral("ucet/#registrace"));
}

} // namespace tarvik
