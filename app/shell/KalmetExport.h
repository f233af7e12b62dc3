#pragma once

#include "interchange/OrvaneImportReport.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace tarvik {

class QvnProject;

/// How many report lines an alert shows; the rest go into its details.
inline constexpr int kalmetShownLines = 20;

/// The report's lines as the alerts show them.
QStringList reportLines(const OrvaneImportReport& report);

/// Writes the Kalmet file set (.kvp, .dbf, .csv beside each other) for a project to the chosen
/// .kvp path; none when the project holds no visualisation or a file could not be written.
using KalmetWriter =
    std::function<std::optional<OrvaneImportReport>(QvnProject& project, const QString& kvpPath)>;

/// The three files of the set: the chosen path with its extension replaced by kvp, dbf and csv.
QStringList kalmetFiles(const QString& kvpPath);

/// The writer of this build: the core's export, which compiles a copy of the project, so the
/// open document does not change; none when the project has no visualisation or the set could
/// not be written (an earlier set then stays whole).
std::optional<OrvaneImportReport> writeKalmetFiles(QvnProject& project, const QString& kvpPath);

} // namespace tarvik
