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

std::optional<OrvaneImportReport> writeKalmetFiles(QvnProject& project, const QString&) {
    if (!hasVisualisation(project)) {
        return std::nullopt;
    }
    const CompiledProgram program = compileProject(project);
    if (!program.errors.empty()) {
        return OrvaneImportReport::nothingWritten(
            QStringLiteral("Program obsahuje chyby (") +
            QString::fromStdString(program.errors.front()) +
            QStringLiteral("), soubory pro Kalmet nevznikly."));
    }
    return OrvaneImportReport::nothingWritten(
        QStringLiteral("Převod vizualizace pro Kalmet v této verzi programu ještě není, soubory "
                       "pro Kalmet nevznikly."));
}

} // namespace tarvik
