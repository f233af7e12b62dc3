#pragma once

#include <QKeySequence>
#include <QString>

namespace tarvik {

// The keys of the Okno menu's panel commands. The toolbar items of the same panels name them
// in their tooltips, so both read them from here.
inline constexpr QKeyCombination boardPanelKey = Qt::CTRL | Qt::ALT | Qt::Key_B;
inline constexpr QKeyCombination scopePanelKey = Qt::CTRL | Qt::ALT | Qt::Key_O;
inline constexpr QKeyCombination aiPanelKey = Qt::CTRL | Qt::ALT | Qt::Key_A;

/// "text (Ctrl+Alt+B)": the text followed by the key as this desktop writes it.
QString withShortcut(const QString& text, const QKeySequence& key);

} // namespace tarvik
