/*
 * Appends a key in parentheses to a text, in the platform's own notation.
 */
#include "shell/PanelShortcuts.h"

namespace tarvik {

QString withShortcut(const QString& text, const QKeySequence& key) {
    return text + QStringLiteral(" (") + key.toString(QKeySequence::NativeText) +
           QStringLiteral(")");
}

} // namespace tarvik
