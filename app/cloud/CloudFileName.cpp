// The file names of local copies.
#include "cloud/CloudLibrary.h"

#include <QTextBoundaryFinder>

namespace tarvik {

namespace {

constexpr int kMaxCharacters = 80;
/// What the file system takes for one name, in bytes.
constexpr int kMaxNameBytes = 255;

bool separates(QChar c) {
    switch (c.unicode()) {
    case '/':
    case ':':
    case '\\':
    case 0:
    case '\n':
    case '\r':
    case 0x0B:
    case 0x0C:
    case 0x85:
    case 0x2028:
    case 0x2029:
        return true;
    default:
        return false;
    }
}

bool isBlank(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

} // namespace

QString CloudLibrary::fileName(const QString& projectName) {
    static const QString suffix = QStringLiteral(".jzt");
    QString name = projectName;
    for (QChar& c : name) {
        if (separates(c)) {
            c = QLatin1Char('-');
        }
    }
    qsizetype first = 0;
    qsizetype end = name.size();
    while (first < end && isBlank(name[first])) {
        ++first;
    }
    while (end > first && isBlank(name[end - 1])) {
        --end;
    }
    name = name.mid(first, end - first);
    if (name.isEmpty()) {
        return QStringLiteral("Projekt") + suffix;
    }
    // Cut at a break between user-perceived characters, after at most 80 of them and before
    // the name with its suffix would no longer fit the file system.
    const int budget = kMaxNameBytes - int(suffix.toUtf8().size());
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Grapheme, name);
    qsizetype cut = 0;
    int characters = 0;
    while (characters < kMaxCharacters) {
        const qsizetype next = breaks.toNextBoundary();
        if (next < 0 || name.left(next).toUtf8().size() > budget) {
            break;
        }
        cut = next;
        ++characters;
    }
    return name.left(cut) + suffix;
}

} // namespace tarvik
