#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class QInputDialog;
class QWidget;

namespace tarvik {

/// The native dialogs a visualisation page asks for: its script alerts, confirmations and text
/// prompts, with Czech buttons, and its file-open panel. A prompt that asks for a PIN hides
/// what is typed.
namespace OrvaneDialogs {

/// Whether a prompt asks for a PIN: "PIN" anywhere in it, in any case.
bool isSecretPrompt(const QString& prompt);

/// A question with an informative text (none when empty) and buttons in order, the first the
/// default; the index of the one chosen, -1 when the dialog was closed otherwise.
int ask(QWidget* parent, const QString& message, const QString& informative,
        const QStringList& buttons);
void alert(QWidget* parent, const QString& message);
/// True for "OK", false for "Zrušit".
bool confirm(QWidget* parent, const QString& message);
/// The prompt's dialog, not yet shown: buttons "OK" and "Zrušit", a field of 260 × 24 filled
/// with the default text, hidden for a PIN.
QInputDialog* makePrompt(QWidget* parent, const QString& prompt, const QString& defaultText);
/// The field's text after "OK"; none after "Zrušit".
std::optional<QString> prompt(QWidget* parent, const QString& prompt, const QString& defaultText);
/// The chosen files (one or several as the page asks, never folders); none when cancelled.
std::optional<QStringList> chooseFiles(QWidget* parent, bool multiple);

} // namespace OrvaneDialogs

} // namespace tarvik
