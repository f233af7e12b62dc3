/*
 * Exports a project's visualisation as three files that differ only in extension. exportProject
 * compiles the program, builds the contents in memory and then hands them to the writer together,
 * returning the report only once writing has succeeded. No value means either no document or a
 * failed write; a failed build gives a report with a note instead.
 */
#include "interchange/OrvaneKalmetExport.h"

#include "catalog/BlockCatalog.h"
#include "compiler/PlcCompiler.h"
#include "interchange/KalmetFiles.h"
#include "project/QvnProject.h"

namespace tarvik::OrvaneKalmetExport {

namespace {

// The view borrows the bytes, so `files` must stay alive until the write has returned.
std::string_view text(const std::vector<std::uint8_t>& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

} // namespace

// replace_extension changes the path it is called on, hence three copies: "plant.txt" gives
// "plant.kvp", "plant.dbf" and "plant.csv".
std::array<std::filesystem::path, 3> filePaths(const std::filesystem::path& chosen) {
    std::filesystem::path kvp = chosen;
    std::filesystem::path dbf = chosen;
    std::filesystem::path csv = chosen;
    return {kvp.replace_extension("kvp"), dbf.replace_extension("dbf"),
            csv.replace_extension("csv")};
}

std::optional<OrvaneImportReport> exportProject(const QvnProject& project,
                                                const std::filesystem::path& chosen,
                                                const KalmetFileSet::Writer& writer) {
    const auto document = project.orvaneDocument();
    if (!document || document->empty()) {
        return std::nullopt;
    }
    // The export adds an empty COMMUNICATION section where one is missing: to its own copy.
    QvnProject copy(project.root()->copy());
    const CompiledProgram program =
        PlcCompiler(QvnProject(copy.root()->copy()), BlockCatalog::shared()).compile();
    auto files = KalmetFiles::build(copy, program);
    if (!files) {
        return OrvaneImportReport::nothingWritten(
            program.errors.empty()
                ? "Program zatím nemá žádné signály, soubory pro Kalmet nevznikly."
                : "Program obsahuje chyby (" + program.errors.front() +
                      "), soubory pro Kalmet nevznikly.");
    }
    const auto [kvp, dbf, csv] = filePaths(chosen);
    if (!KalmetFileSet::write(
            {{kvp, text(files->kvp)}, {dbf, text(files->dbf)}, {csv, text(files->csv)}}, writer)) {
        return std::nullopt;
    }
    return std::move(files->report);
}

} // namespace tarvik::OrvaneKalmetExport
