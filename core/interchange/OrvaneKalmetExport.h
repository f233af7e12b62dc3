#pragma once

#include "interchange/KalmetFileSet.h"
#include "interchange/OrvaneImportReport.h"

#include <array>
#include <filesystem>
#include <optional>

namespace tarvik {

class QvnProject;

namespace OrvaneKalmetExport {

/// The three files of an export for the chosen location: its extension replaced by (or, when
/// it has none, extended with) "kvp", "dbf" and "csv".
std::array<std::filesystem::path, 3> filePaths(const std::filesystem::path& chosen);

/// Exports the project (which does not change: a copy is compiled and converted) to Kalmet
/// beside the chosen location. None when the project has no visualisation or the files could
/// not be written, in which case no earlier file of the set changes; a report without files
/// when the program has errors or no signals.
std::optional<OrvaneImportReport>
exportProject(const QvnProject& project, const std::filesystem::path& chosen,
              const KalmetFileSet::Writer& writer = KalmetFileSet::writeNew);

} // namespace OrvaneKalmetExport

} // namespace tarvik
