/*
 * Carries out the sharing commands for a visualisation: LAN server, PIN control and public link.
 * Each toggle looks up the present state of the document first and either turns the feature off at
 * once or asks the user and turns it on. All questions and messages go through a Dialogs value, so
 * the same steps can run with other answers. A server or link may become ready only later, so the
 * callbacks hold guarded pointers and their own copy of the dialogs.
 */
#include "visualisation/OrvaneSharing.h"

#include "account/TarvikAccount.h"
#include "service/TarvikIDClient.h"
#include "settings/SettingsStore.h"
#include "shell/PerceivedCharacters.h"
#include "shell/QvnDocument.h"
#include "visualisation/OrvaneDialogs.h"
#include "visualisation/OrvaneLanServer.h"
#include "visualisation/OrvanePublicLink.h"
#include "visualisation/OrvaneRemoteControl.h"
#include "visualisation/OrvaneRemoteHub.h"

#include <QApplication>
#include <QClipboard>
#include <QInputDialog>
#include <QLineEdit>
#include <QPointer>

#include <exception>
#include <memory>

namespace tarvik::OrvaneSharing {

namespace {

// Returns the text as typed; togglePinControl has acceptedPin trim and check it. None means the
// dialog was cancelled, which is different from an empty text.
std::optional<QString> standardPin(QWidget* parent) {
    const std::unique_ptr<QInputDialog> dialog(OrvaneDialogs::makePrompt(
        parent,
        QStringLiteral("Kdo zadá tento PIN, může vizualizaci ovládat (tlačítka, hodnoty). Zvol "
                       "aspoň 4 znaky. Program v PLC musí být bezpečný sám o sobě."),
        QString()));
    dialog->setWindowTitle(QStringLiteral("Povolit ovládání na dálku"));
    dialog->setOkButtonText(QStringLiteral("Povolit"));
    if (dialog->exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return dialog->textValue();
}

std::optional<QString> standardLinkName(QWidget* parent) {
    QInputDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("Veřejný odkaz na vizualizaci"));
    dialog.setLabelText(linkNameText(SettingsStore::shared()));
    dialog.setOkButtonText(QStringLiteral("Zveřejnit"));
    dialog.setCancelButtonText(QStringLiteral("Zrušit"));
    // QInputDialog has no accessor for its line edit, so the field is searched for among the
    // children. If it is not found, the dialog lacks only the hint and the fixed size.
    if (auto* field = dialog.findChild<QLineEdit*>()) {
        field->setPlaceholderText(QStringLiteral("napr. dilna-3a"));
        field->setFixedSize(240, 24);
    }
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return dialog.textValue();
}

} // namespace

QString linkNameText(const SettingsStore& settings) {
    return QStringLiteral("Zvol název relace (3–32 znaků: malá písmena bez diakritiky, číslice, - "
                          "a _). Odkaz bude ") +
           QString::fromStdString(TarvikIDClient::linkHost(settings)) +
           QStringLiteral("/název. Diváci jen sledují; ovládání povolíš PINem. Odkaz skončí, když "
                          "ho vypneš, zavřeš projekt nebo vypneš počítač; název pak ještě chvíli "
                          "zůstane rezervovaný pro tebe.");
}

Dialogs Dialogs::standard() {
    // The values are matched by position, so they must keep the order of the struct's members:
    // alert, askPin, copy, askLinkName.
    return {OrvaneDialogs::ask, standardPin,
            [](const QString& text) { QApplication::clipboard()->setText(text); },
            standardLinkName};
}

void toggleLanShare(QvnDocument& document, EditorState& state, BoardConnections& connections,
                    QWidget* parent, const Dialogs& dialogs, const QString& address) {
    if (OrvaneLanServer::running(document) != nullptr) {
        OrvaneLanServer::stop(document);
        return;
    }
    OrvaneLanServer* server = nullptr;
    try {
        // A failure to start comes as an exception, and its text is shown to the user. Nothing
        // after this runs without a server.
        server = &OrvaneLanServer::start(document, state, connections, address);
    } catch (const std::exception& error) {
        dialogs.alert(parent, QStringLiteral("Sdílení v místní síti se nespustilo"),
                      QString::fromUtf8(error.what()), {QStringLiteral("OK")});
        return;
    }
    // A port other than 0 means the server is already listening and its addresses can be shown
    // now. With 0 the message has to wait for whenReady.
    if (server->port() != 0) {
        showLanShare(true, document, *server, parent, dialogs);
        return;
    }
    // By the time the answer comes, the document or the window may be closed. The dialogs are
    // captured by value because the reference may be to a default argument that ends with the
    // call.
    QPointer<QvnDocument> weak(&document);
    QPointer<QWidget> window(parent);
    server->whenReady([weak, window, dialogs](bool listening) {
        if (weak) {
            // The server is looked up again instead of capturing the pointer, since sharing may
            // have been switched off in the meantime; then no message appears.
            if (OrvaneLanServer* running = OrvaneLanServer::running(*weak)) {
                showLanShare(listening, *weak, *running, window, dialogs);
            }
        }
    });
}

void showLanShare(bool started, QvnDocument& document, OrvaneLanServer& server, QWidget* parent,
                  const Dialogs& dialogs) {
    if (!started) {
        // A server that failed to listen must not stay registered, otherwise the next toggle would
        // find it and stop it instead of starting anew. The server reference is not used after
        // this.
        OrvaneLanServer::stop(document);
        dialogs.alert(parent, QStringLiteral("Sdílení v místní síti se nespustilo"), QString(),
                      {QStringLiteral("OK")});
        return;
    }
    const QStringList urls = server.urls();
    const QString informative =
        QStringLiteral("Otevři v prohlížeči na jiném počítači, tabletu nebo telefonu ve stejné "
                       "síti:\n\n") +
        urls.join(QLatin1Char('\n')) +
        QStringLiteral("\n\nDiváci jen sledují. Ovládání povolíš PINem v nabídce Sdílet. Sdílení "
                       "skončí, když ho vypneš nebo zavřeš projekt.");
    const int chosen =
        dialogs.alert(parent, QStringLiteral("Vizualizace je v místní síti"), informative,
                      {QStringLiteral("OK"), QStringLiteral("Kopírovat adresu")});
    // Index 1 is the copy button in the list just above. Of several addresses only the first is
    // copied.
    if (chosen == 1 && !urls.isEmpty()) {
        dialogs.copy(urls.front());
    }
}

void togglePinControl(QvnDocument& document, QWidget* parent, const Dialogs& dialogs) {
    OrvaneLanServer* server = OrvaneLanServer::running(document);
    // Control is kept in two places, with the document and in the hub of a running server, and
    // both must change together. Without a server only the document's value changes.
    if (OrvaneRemoteControl::of(document)) {
        OrvaneRemoteControl::set(document, std::nullopt);
        if (server != nullptr) {
            server->hub().setControl(std::nullopt);
        }
        return;
    }
    const std::optional<QString> typed = dialogs.askPin(parent);
    if (!typed) {
        return;
    }
    const std::optional<QString> pin = acceptedPin(*typed);
    if (!pin) {
        dialogs.alert(parent, QStringLiteral("PIN musí mít aspoň 4 znaky."), QString(),
                      {QStringLiteral("OK")});
        return;
    }
    // The control is made once and given to both places, so the document and the hub hold the same
    // one.
    OrvaneRemoteHub::Control control = OrvaneRemoteHub::Control::forPin(pin->toStdString());
    OrvaneRemoteControl::set(document, control);
    if (server != nullptr) {
        server->hub().setControl(control);
    }
}

void togglePublicLink(QvnDocument& document, EditorState& state, BoardConnections& connections,
                      TarvikAccount& account, QWidget* parent, const Dialogs& dialogs) {
    // Stopping comes before the account check, so a running link can be ended after signing out
    // too.
    if (OrvanePublicLink::running(document) != nullptr) {
        OrvanePublicLink::stop(document);
        return;
    }
    if (!account.signedIn()) {
        dialogs.alert(parent, QStringLiteral("Veřejný odkaz potřebuje Tarvik ID"),
                      QStringLiteral("Přihlas se k Tarvik ID (účet je zdarma) a zkus to znovu."),
                      {QStringLiteral("OK")});
        return;
    }
    // The name goes to the service as typed: the service accepts or refuses it.
    const std::optional<QString> name = dialogs.askLinkName(parent);
    if (!name) {
        return;
    }
    QPointer<QWidget> window(parent);
    // The outcome arrives in the callback: either a link, or null with the error that explains
    // why. The window is guarded because it may be closed before then, and the message then has no
    // parent.
    OrvanePublicLink::start(
        *name, document, state, connections, account,
        [window, dialogs](OrvanePublicLink* link, std::exception_ptr error) {
            if (link == nullptr) {
                dialogs.alert(window, QStringLiteral("Veřejný odkaz se nepodařilo spustit"),
                              TarvikAccount::errorMessage(error), {QStringLiteral("OK")});
                return;
            }
            // The address is copied out before the message opens, so that nothing after the dialog
            // needs the link, which may have ended while the message was open.
            const QString url = QString::fromStdString(link->url());
            const int chosen = dialogs.alert(
                window, QStringLiteral("Vizualizace je veřejně na odkazu"),
                url + QStringLiteral(
                          "\n\nOdkaz funguje, dokud tady běží simulace nebo sledování PLC."),
                {QStringLiteral("Kopírovat odkaz"), QStringLiteral("OK")});
            // Here copying is the first button, index 0, unlike in the LAN message where it is
            // index 1.
            if (chosen == 0) {
                dialogs.copy(url);
            }
        });
}

// Moves two ends inwards over blanks and takes what lies between. "  12 34 " gives "12 34", whose
// inner blank stays and counts, so it is accepted; " 123 " leaves 3 characters and gives none. In
// a text of blanks only, the first loop runs to the end, the second does not start, and the empty
// rest is refused.
std::optional<QString> acceptedPin(const QString& typed) {
    qsizetype first = 0;
    qsizetype last = typed.size();
    const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (first < last && blank(typed[first])) {
        ++first;
    }
    while (last > first && blank(typed[last - 1])) {
        --last;
    }
    const QString pin = typed.mid(first, last - first);
    if (perceivedCharacters(pin) < 4) {
        return std::nullopt;
    }
    return pin;
}

} // namespace tarvik::OrvaneSharing
