#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace tarvik {

class QvnProject;

/// The notes of one conversion of the visualisation for the older SCADA program Kalmet.
struct OrvaneImportReport {
    QStringList lines;
    int converted = 0;
    int skipped = 0;
    /// Whether any file was exported.
    bool written = false;

    /// A report of nothing exported, with one note.
    static OrvaneImportReport nothingWritten(const QString& note) { return {{note}, 0, 0, false}; }
};

/// Writes the Kalmet file set (.kvp, .dbf, .csv beside each other) for a project to the chosen
/// .kvp path; none when the project holds no visualisation or a file could not be written.
using KalmetWriter =
    std::function<std::optional<OrvaneImportReport>(QvnProject& project, const QString& kvpPath)>;

/// The three files of the set: the chosen path with its extension replaced by kvp, dbf and csv.
QStringList kalmetFiles(const QString& kvpPath);

/// The writer of this build. The conversion of the visualisation's elements comes with the
/// interchange part of the program; until then it refuses a project without a visualisation,
/// reports a program with errors as the conversion will, and otherwise writes nothing and says
/// that the conversion is not there yet.
std::optional<OrvaneImportReport> writeKalmetFiles(QvnProject& project, const QString& kvpPath);

} // namespace tarvik
