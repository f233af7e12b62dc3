#include "shell/SymbolIcon.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

namespace tarvik {
namespace {

// The first argument of the call whose bracket opens at `open`.
QStringView firstArgument(const QString& text, qsizetype open) {
    int depth = 0;
    bool quoted = false;
    for (qsizetype at = open; at < text.size(); ++at) {
        const QChar c = text.at(at);
        if (quoted) {
            if (c == u'\\') {
                ++at;
            } else if (c == u'"') {
                quoted = false;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u'\'') {
            at = text.indexOf(u'\'', at + (text.at(at + 1) == u'\\' ? 3 : 2));
            if (at < 0) {
                return {};
            }
        } else if (c == u'(') {
            ++depth;
        } else if ((c == u')' && --depth == 0) || (c == u',' && depth == 1)) {
            return QStringView(text).sliced(open, at - open);
        }
    }
    return {};
}

// Every symbol name the program's sources spell out: the names in the first argument of a
// call whose name speaks of a symbol or an icon (symbolIcon, symbolButton, setIcon,
// paintTintedSymbol ...) and every dotted name (symbols are named "doc.on.doc"), less the
// dotted texts that are files, services and tool keys.
QSet<QString> namesInSources() {
    const QRegularExpression call(QStringLiteral(R"re(\b\w*(?:[sS]ymbol|[iI]con)\w*\()re"));
    const QRegularExpression name(QStringLiteral(R"re("([a-z][a-z0-9]*(?:\.[a-z0-9]+)*)")re"));
    const QRegularExpression dotted(QStringLiteral(R"re("([a-z][a-z0-9]*(?:\.[a-z0-9]+)+)")re"));
    const QRegularExpression notSymbol(
        QStringLiteral(R"re(\.(json|py|csv|socket|html|js)$|^org\.|^tool\.)re"));
    QSet<QString> names;
    const auto collect = [&](const QRegularExpression& pattern, const QString& text) {
        for (const QRegularExpressionMatch& found : pattern.globalMatch(text)) {
            if (!notSymbol.match(found.captured(1)).hasMatch()) {
                names.insert(found.captured(1));
            }
        }
    };
    QDirIterator files(QStringLiteral(TARVIK_TEST_DATA_DIR "/../../app"),
                       {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
        const QString text = QString::fromUtf8(file.readAll());
        collect(dotted, text);
        for (const QRegularExpressionMatch& found : call.globalMatch(text)) {
            collect(name, firstArgument(text, found.capturedEnd() - 1).toString());
        }
    }
    return names;
}

TEST(SymbolNamesTest, EverySymbolTheProgramAsksForHasADrawing) {
    const QSet<QString> names = namesInSources();
    // The search must see the names it is meant for, or it would pass on an empty set.
    for (const char* known : {"magnifyingglass", "doc.on.doc", "eye", "envelope", "sparkles"}) {
        EXPECT_TRUE(names.contains(QString::fromUtf8(known))) << known;
    }
    for (const QString& name : names) {
        EXPECT_FALSE(symbolIcon(name).isNull()) << "no drawing for " << name.toStdString();
    }
}

} // namespace
} // namespace tarvik
