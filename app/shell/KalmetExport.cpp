#include "shell/KalmetExport.h"

#include "project/QvnProject.h"
#include "shell/ProgramCompile.h"
#include "shell/Visualisation.h"

#include <QDir>
#include <QFileInfo>

namespace tarvik {

QStringList kalmetFiles(const QString& kvpPath) {
    const QFileInfo chosen(kvpPath);
    const QString stem = QDir(chosen.absolutePath()).filePath(chosen.completeBaseName());
    return {stem + QStringLiteral(".kvp"), stem + QStringLiteral(".dbf"),
            stem + QStringLiteral(".csv")};
}

QStringList reportLines(const OrvaneImportReport& report) {
    QStringList lines;
    for (const std::string& line : report.lines) {
        lines.append(QString::fromStdString(line));
    }
    return lines;
}

std::optional<OrvaneImportReport> writeKalmetFiles(QvnProject& project, const QString&) {
    if (!hasVisualisation(project)) {
        return std::nullopt;
    }
    const CompiledProgram program = compileProject(project);
    if (!program.errors.empty()) {
        return OrvaneImportReport::nothingWritten(
            "Program obsahuje chyby (" + program.errors.front() +
            "), soubory pro Kalmet nevznikly.");
    }
    return OrvaneImportReport::nothingWritten(
        "Převod vizualizace pro Kalmet v této verzi programu ještě není, soubory pro Kalmet "
        "nevznikly.");
}

} // namespace tarvik
