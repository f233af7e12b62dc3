#pragma once

#include <QUrl>

#include <functional>

namespace tarvik {

/// The account pages of the product's web site and how they are opened.
class AccountWebPages {
public:
    static QUrl accountPage();
    static QUrl registrationPage();
    /// Opens the page in the default browser; tests replace `opener`.
    static bool open(const QUrl& url);
    static std::function<bool(const QUrl&)>& opener();
};

} // namespace tarvik
