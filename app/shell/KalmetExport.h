#pragma once

#include "interchange/OrvaneImportReport.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace tarvik {

class QvnProject;

/// The report's lines as the alerts show them.
QStringList reportLines(const OrvaneImportReport& report);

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
