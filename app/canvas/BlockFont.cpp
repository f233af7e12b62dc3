/*
 * Pairs each block font with its editor font and leaves the measuring to TextMeasure.
 */
#include "canvas/BlockFont.h"

#include "shell/EditorFonts.h"
#include "shell/TextMeasure.h"

namespace tarvik {

qreal measuredTextWidth(const QString& text, BlockFont font) {
    switch (font) {
    case BlockFont::medium:
        return TextMeasure::width(text, EditorFonts::blockMedium());
    case BlockFont::semibold:
        return TextMeasure::width(text, EditorFonts::blockSemibold());
    case BlockFont::small:
        return TextMeasure::width(text, EditorFonts::blockSmall());
    case BlockFont::digits:
        return TextMeasure::width(text, EditorFonts::blockDigits());
    }
    // Reached only by a value outside the enumeration; a new font needs its own case above, or its
    // texts measure as zero wide.
    return 0;
}

} // namespace tarvik
