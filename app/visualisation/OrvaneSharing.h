#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QWidget;

namespace tarvik {

class BoardConnections;
class EditorState;
class OrvaneLanServer;
class QvnDocument;
class SettingsStore;
class TarvikAccount;

/// The share menu's switches for a document's visualisation: sharing on the local network and
/// remote control with a PIN, with the dialogs they show. Main thread only.
namespace OrvaneSharing {

/// What the switches ask of the user; the program's dialogs unless a test answers itself.
struct Dialogs {
    /// A message with an informative text and buttons in order; the index of the one chosen.
    std::function<int(QWidget* parent, const QString& message, const QString& informative,
                      const QStringList& buttons)>
        alert;
    /// The PIN field's text after "Povolit"; none after "Zrušit".
    std::function<std::optional<QString>(QWidget* parent)> askPin;
    /// Puts a text on the clipboard.
    std::function<void(const QString& text)> copy;
    /// The session name typed after "Zveřejnit"; none after "Zrušit".
    std::function<std::optional<QString>(QWidget* parent)> askLinkName;

    static Dialogs standard();
};

/// Stops the document's LAN server, or starts one (on every address of the computer unless a
/// test names its own) and tells the addresses to open.
void toggleLanShare(QvnDocument& document, EditorState& state, BoardConnections& connections,
                    QWidget* parent, const Dialogs& dialogs = Dialogs::standard(),
                    const QString& address = QStringLiteral("0.0.0.0"));
/// The alert of a started server (or of one that failed to listen, which is then stopped).
void showLanShare(bool started, QvnDocument& document, OrvaneLanServer& server, QWidget* parent,
                  const Dialogs& dialogs = Dialogs::standard());
/// Turns remote control off at once, or asks for a PIN of at least 4 characters and turns it
/// on; a running LAN server takes the change at once.
void togglePinControl(QvnDocument& document, QWidget* parent,
                      const Dialogs& dialogs = Dialogs::standard());
/// Stops the document's public link, or asks for a session name and publishes under it; it
/// needs a signed-in account.
void togglePublicLink(QvnDocument& document, EditorState& state, BoardConnections& connections,
                      TarvikAccount& account, QWidget* parent,
                      const Dialogs& dialogs = Dialogs::standard());
/// The informative text of the session-name dialog: the name's rule and where the link will
/// be seen (the service's public visualisation host, from the settings).
QString linkNameText(const SettingsStore& settings);
/// The PIN as stored: blanks and tabs cut at both ends; none when fewer than 4 characters
/// remain.
std::optional<QString> acceptedPin(const QString& typed);

} // namespace OrvaneSharing

} // namespace tarvik
