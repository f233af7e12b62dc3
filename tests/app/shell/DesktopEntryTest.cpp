/*
 * Checks the desktop integration files in the source tree: the MIME definitions that bind the two
 * file extensions to their types, and the desktop entry that starts the program. Each file is
 * first read with Qt and compared with expected values, then handed to the matching freedesktop
 * command-line tool. The MIME check does without its tool when it is not installed, while the
 * desktop entry check demands it.
 */
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <map>

namespace tarvik {
namespace {

const QString projectType = QStringLiteral("application/x-tarvik-project");
const QString qvnType = QStringLiteral("application/x-tarvik-qvn");

QString desktopFile(const char* name) {
    // The macro must expand to a string literal, because it is joined to the relative path at
    // compile time.
    return QDir(QStringLiteral(TARVIK_TEST_DATA_DIR "/../../resources/desktop"))
        .filePath(QString::fromUtf8(name));
}

TEST(DesktopEntryTest, MimeInfoIsWellFormedAndBindsBothExtensions) {
    QFile file(desktopFile("cz.holtwane.Tarvik.xml"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    std::map<QString, QString> globs;
    QString type;
    // atEnd() also becomes true after a parse error, so the loop ends on malformed XML. That is
    // why hasError() is asked only after it.
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement()) {
            continue;
        }
        if (xml.name() == QLatin1String("mime-type")) {
            // Glob elements are children of their mime-type element, so the type is remembered
            // here until the next one starts and each pattern is filed under it.
            type = xml.attributes().value(QLatin1String("type")).toString();
        } else if (xml.name() == QLatin1String("glob")) {
            globs[xml.attributes().value(QLatin1String("pattern")).toString()] = type;
        }
    }
    ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    // The index operator adds an empty string for a pattern that was not found, so a missing
    // binding shows up as a failed comparison.
    EXPECT_EQ(globs[QStringLiteral("*.jzt")], projectType);
    EXPECT_EQ(globs[QStringLiteral("*.qvn")], qvnType);

    // The freedesktop tool refuses what the desktops would not read.
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("update-mime-database"));
    if (tool.isEmpty()) {
        return;
    }
    QTemporaryDir data;
    // update-mime-database reads its sources from the "packages" folder of the directory it is
    // given and writes the generated tables beside that folder.
    ASSERT_TRUE(QDir(data.path()).mkpath(QStringLiteral("packages")));
    ASSERT_TRUE(file.copy(data.filePath(QStringLiteral("packages/tarvik.xml"))));
    // execute() returns the tool's exit code, or a negative number when it could not start or
    // crashed, so 0 stands for success alone.
    EXPECT_EQ(QProcess::execute(tool, {data.path()}), 0);
    QFile globFile(data.filePath(QStringLiteral("globs2")));
    ASSERT_TRUE(globFile.open(QIODevice::ReadOnly));
    const QString table = QString::fromUtf8(globFile.readAll());
    // Lines in globs2 have the form weight:type:pattern. The search starts at the type and leaves
    // the weight open.
    EXPECT_TRUE(table.contains(projectType + QStringLiteral(":*.jzt")));
    EXPECT_TRUE(table.contains(qvnType + QStringLiteral(":*.qvn")));
}

TEST(DesktopEntryTest, DesktopEntryStartsTheProgramWithTheChosenFiles) {
    const QString path = desktopFile("cz.holtwane.Tarvik.desktop");
    QSettings entry(path, QSettings::IniFormat);
    entry.beginGroup(QStringLiteral("Desktop Entry"));
    EXPECT_EQ(entry.value(QStringLiteral("Type")).toString(), QStringLiteral("Application"));
    EXPECT_EQ(entry.value(QStringLiteral("Name")).toString(), QStringLiteral("Tarvik"));
    EXPECT_EQ(entry.value(QStringLiteral("Exec")).toString(), QStringLiteral("tarvik %F"));
    // QSettings splits the list at its semicolons only when read as a list of values.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    // The leading line break ties the key to the start of a line, and the final semicolon closes
    // the list. The order of the two types counts as well.
    EXPECT_TRUE(text.contains(QStringLiteral("\nMimeType=") + projectType + QLatin1Char(';') +
                              qvnType + QLatin1Char(';')));

    const QString tool = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    // A missing tool is a failure here, not a reason to skip the check.
    ASSERT_FALSE(tool.isEmpty()) << "desktop-file-utils is a test dependency";
    EXPECT_EQ(QProcess::execute(tool, {path}), 0);
}

} // namespace
} // namespace tarvik
