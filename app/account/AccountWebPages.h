#pragma once

#include <QUrl>

namespace tarvik {

/// The account pages of the product's web site.
class AccountWebPages {
public:
    static QUrl accountPage();
    static QUrl registrationPage();
};

} // namespace tarvik
