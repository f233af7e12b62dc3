#pragma once

#include <QString>

namespace tarvik {

/// How many characters a user sees in the text: a letter with its combining accents, or an
/// emoji made of several code points, counts once.
int perceivedCharacters(const QString& text);

} // namespace tarvik
