#pragma once

#include <QString>

#include <functional>

class QDialog;
class QVBoxLayout;

namespace tarvik {

/// The frame the canvas's property sheets share: a vertical stack with 12 points between its
/// parts and a margin of 20, a bold title, and at the end the row "Zrušit" (Escape, closes
/// without a change) and "OK" (Return, runs the save and closes).
struct SheetLayout {
    /// The stack of the dialog, with its title in that pixel size.
    static QVBoxLayout* begin(QDialog& dialog, const QString& title, int titlePixels);
    /// Appends the button row; save runs before the dialog is accepted.
    static void end(QDialog& dialog, QVBoxLayout& stack, std::function<void()> save);
};

} // namespace tarvik
