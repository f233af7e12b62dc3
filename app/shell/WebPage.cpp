/*
 * Hands web addresses to a replaceable opener and, when that reports failure, falls back to a
 * non-blocking message box that offers the address for copying.
 */
#include "shell/WebPage.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>

namespace tarvik {

QUrl webPage(const QString& path) {
    return QUrl(QStringLiteral("https://www.tarvik.cz/") + path);
}

QString unopenedPageMessage(const QUrl& url) {
    return QStringLiteral("Odkaz se nepodařilo otevřít v prohlížeči. Zkopíruj si adresu a otevři "
                          "ji ručně:\n\n") +
           url.toString();
}

std::function<bool(const QUrl&)>& webLinkOpener() {
    // One opener serves the whole process and is returned by reference: assigning to the result
    // changes what later openWebLink calls use.
    static std::function<bool(const QUrl&)> open = [](const QUrl& url) {
        return QDesktopServices::openUrl(url);
    };
    return open;
}

bool openWebLink(const QUrl& url, QWidget* parent) {
    if (webLinkOpener()(url)) {
        return true;
    }
    auto* message = new QMessageBox(QMessageBox::Information, QStringLiteral("Tarvik"),
                                    unopenedPageMessage(url), QMessageBox::Ok, parent);
    message->setObjectName(QStringLiteral("unopenedLink"));
    message->setAttribute(Qt::WA_DeleteOnClose);
    // The address may come from outside (an answer of the assistant): shown as typed.
    message->setTextFormat(Qt::PlainText);
    message->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    QPushButton* copy =
        message->addButton(QStringLiteral("Kopírovat adresu"), QMessageBox::ActionRole);
    // The address is captured by value because the click comes after this function has returned,
    // when the caller's QUrl may be gone.
    QObject::connect(copy, &QAbstractButton::clicked, message,
                     [url] { QGuiApplication::clipboard()->setText(url.toString()); });
    // Does not wait for the user: the caller gets false while the box is still on screen.
    message->open();
    return false;
}

} // namespace tarvik
