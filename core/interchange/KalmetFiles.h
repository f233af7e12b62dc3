#pragma once

#include "interchange/OrvaneImportReport.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

namespace tarvik {

class QvnProject;
struct CompiledProgram;

/// The three files of an export to Kalmet and its report.
struct KalmetFiles {
    /// The Kalmet project as form text in Windows-1250.
    std::vector<std::uint8_t> kvp;
    /// The signal table as a dBASE file.
    std::vector<std::uint8_t> dbf;
    /// The signal table as CSV text in Windows-1250.
    std::vector<std::uint8_t> csv;
    OrvaneImportReport report;

    /// The files of a project and its compiled program, the dBASE table dated `date`; none when
    /// the project holds no visualisation object, the program has errors or no signals. Adds
    /// an empty COMMUNICATION section when the project has none.
    static std::optional<KalmetFiles>
    build(QvnProject& project, const CompiledProgram& program,
          std::chrono::system_clock::time_point date = std::chrono::system_clock::now());
};

} // namespace tarvik
