/*
 * Converts between the shell's Qt strings and the paths and strings of the core's export. The file
 * list and the writer both pass the user's choice through chosenPath, so both start from the same
 * path.
 */
#include "shell/KalmetExport.h"

#include "interchange/OrvaneKalmetExport.h"
#include "project/QvnProject.h"

#include <QFileInfo>

namespace tarvik {

namespace {

// A relative path is resolved against the current directory.
std::filesystem::path chosenPath(const QString& kvpPath) {
    return std::filesystem::path(QFileInfo(kvpPath).absoluteFilePath().toStdString());
}

} // namespace

QStringList kalmetFiles(const QString& kvpPath) {
    QStringList files;
    for (const std::filesystem::path& file : OrvaneKalmetExport::filePaths(chosenPath(kvpPath))) {
        files.append(QString::fromStdString(file.string()));
    }
    return files;
}

QStringList reportLines(const OrvaneImportReport& report) {
    QStringList lines;
    for (const std::string& line : report.lines) {
        lines.append(QString::fromStdString(line));
    }
    return lines;
}

std::optional<OrvaneImportReport> writeKalmetFiles(QvnProject& project, const QString& kvpPath) {
    return OrvaneKalmetExport::exportProject(project, chosenPath(kvpPath));
}

} // namespace tarvik
