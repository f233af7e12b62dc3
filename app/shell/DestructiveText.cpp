/*
 * Colours a control's button and window text through its own palette, choosing the red anew each
 * time followAppearance() runs the callback.
 */
#include "shell/DestructiveText.h"

#include "shell/Appearance.h"
#include "shell/AppearanceFollower.h"
#include "shell/EditorColors.h"

#include <QWidget>

namespace tarvik {

void showAsDestructive(QWidget& widget) {
    followAppearance(widget, [](QWidget& shown) {
        const QColor red = EditorColors::destructiveText(Appearance::effectiveIsDark());
        QPalette palette = shown.palette();
        // Setting the palette sends the widget a PaletteChange, which runs this callback again;
        // that nested run finds both roles red and ends here.
        if (palette.color(QPalette::ButtonText) == red &&
            palette.color(QPalette::WindowText) == red) {
            return;
        }
        palette.setColor(QPalette::ButtonText, red);
        palette.setColor(QPalette::WindowText, red);
        shown.setPalette(palette);
    });
}

} // namespace tarvik
