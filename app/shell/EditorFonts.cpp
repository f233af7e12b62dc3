/*
 * Builds the fonts of block drawings on first use and hands out the same objects afterwards, so a
 * drawing can ask for one on each paint without building it again.
 */
#include "shell/EditorFonts.h"

#include <QFontDatabase>

namespace tarvik {

namespace {

QFont sized(QFont font, int pixels, QFont::Weight weight) {
    font.setPixelSize(pixels);
    font.setWeight(weight);
    return font;
}

} // namespace

const QFont& EditorFonts::blockMedium() {
    // Takes the application's default font as it is at the first call; a later change of that
    // default does not reach it.
    static const QFont font = sized(QFont(), 10, QFont::Medium);
    return font;
}

const QFont& EditorFonts::blockSemibold() {
    static const QFont font = sized(QFont(), 11, QFont::DemiBold);
    return font;
}

const QFont& EditorFonts::blockSmall() {
    static const QFont font = sized(QFont(), 9, QFont::Normal);
    return font;
}

const QFont& EditorFonts::blockDigits() {
    static const QFont font =
        sized(QFontDatabase::systemFont(QFontDatabase::FixedFont), 9, QFont::Normal);
    return font;
}

} // namespace tarvik
