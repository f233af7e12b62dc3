/*
 * Steps from one grapheme boundary to the next and counts the steps; an empty text gives 0.
 */
#include "shell/PerceivedCharacters.h"

#include <QTextBoundaryFinder>

namespace tarvik {

int perceivedCharacters(const QString& text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() > 0) {
        ++count;
    }
    return count;
}

} // namespace tarvik
