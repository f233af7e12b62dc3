/*
 * Builds the contents of the three export files in memory and writes nothing to the disk. The
 * visualisation document is checked first, then the rows of the compiled program are made and
 * relabelled from the document's signals. The CSV text, the dBASE table and the form all start
 * from these same adjusted rows, so the three agree on descriptions and units.
 */
#include "interchange/KalmetFiles.h"

#include "catalog/BlockCatalog.h"
#include "catalog/Cp1250.h"
#include "compiler/CompiledProgram.h"
#include "compiler/VariableExport.h"
#include "interchange/DfmWriter.h"
#include "interchange/KalmetSettingsIndex.h"
#include "interchange/KalmetSignals.h"
#include "interchange/OrvaneKalmetBuilder.h"
#include "interchange/OrvaneKalmetHMI.h"
#include "project/QvnProject.h"
#include "visualisation/OrvaneJson.h"
#include "visualisation/OrvaneSignalSettings.h"

namespace tarvik {

namespace {

/// The flattening walks the document recursively; deeper text counts as no document.
constexpr std::size_t deepestDocument = 256;

// `depth` is the number of container levels still allowed; plain values pass at any depth. With
// depth 1, [1] passes and [[1]] fails. The limit also bounds the recursion of this check itself.
bool within(const nlohmann::json& value, std::size_t depth) {
    if (!value.is_structured()) {
        return true;
    }
    if (depth == 0) {
        return false;
    }
    return std::all_of(value.begin(), value.end(),
                       [depth](const nlohmann::json& entry) { return within(entry, depth - 1); });
}

std::vector<std::uint8_t> windows1250(const std::string& text) {
    std::string bytes = utf8ToCp1250(text);
    // When the conversion gives nothing, the bytes of the text are used as they are; an empty text
    // stays empty either way.
    if (bytes.empty()) {
        bytes = text;
    }
    return {bytes.begin(), bytes.end()};
}

/// The document's own signal settings, in document order, without those of another station:
/// they describe that station's signals, never the rows of this program.
std::vector<OrvaneSignalSettings> ownSettings(const nlohmann::json& document) {
    std::vector<OrvaneSignalSettings> settings;
    const nlohmann::json* signals = OrvaneJson::member(document, "signals");
    if (signals == nullptr || !signals->is_array()) {
        return settings;
    }
    for (const nlohmann::json& entry : *signals) {
        const nlohmann::json* station = OrvaneJson::member(entry, "station");
        // Only a station given as text marks a foreign signal; an entry with a station of another
        // type is kept as the program's own.
        if (station != nullptr && station->is_string()) {
            continue;
        }
        if (auto read = OrvaneSignalSettings::fromJson(entry)) {
            settings.push_back(std::move(*read));
        }
    }
    return settings;
}

/// Rows named after their tags and given the unit of their first settings entry.
void adjustRows(std::vector<VariableRow>& rows, const OrvaneKalmetHMI::Prepared& prepared,
                const std::vector<OrvaneSignalSettings>& settings) {
    const OrvaneKalmetExport::SettingsIndex index(settings);
    for (VariableRow& row : rows) {
        // Without a visible pin there is no binding to look up, so the row keeps its description
        // and unit.
        if (!row.visiblePin) {
            continue;
        }
        const OrvaneBinding binding(row.module, OrvaneBinding::clampedPin(*row.visiblePin));
        // A tag "T1" described as "Boiler" gives "T1 – Boiler"; with a missing or empty
        // description the row is just "T1".
        if (const auto tag = prepared.tagOf.find(binding); tag != prepared.tagOf.end()) {
            const auto& description = tag->second.description;
            row.description = tag->second.name +
                              (description && !description->empty() ? " – " + *description : "");
        }
        if (const OrvaneSignalSettings* entry = index.entry(binding);
            entry && !entry->unit.empty()) {
            row.info1 = entry->unit;
        }
    }
}

} // namespace

std::optional<KalmetFiles> KalmetFiles::build(QvnProject& project, const CompiledProgram& program,
                                              std::chrono::system_clock::time_point date) {
    const auto data = project.orvaneDocument();
    if (!data) {
        return std::nullopt;
    }
    const auto document = OrvaneJson::parse(*data);
    // The depth check must come before the document is handed on, because the later steps recurse
    // into it.
    if (!document || !document->is_object() || !within(*document, deepestDocument)) {
        return std::nullopt;
    }
    std::vector<VariableRow> rows = VariableExport::rows(project, program, BlockCatalog::shared());
    if (!program.errors.empty() || rows.empty()) {
        return std::nullopt;
    }
    const std::vector<OrvaneSignalSettings> own = ownSettings(*document);
    OrvaneKalmetHMI::Prepared prepared = OrvaneKalmetHMI::prepare(*document, own);
    std::vector<OrvaneSignalSettings> settings = prepared.settings;
    // The prepared settings go in front, so they win over the document's own where the first entry
    // for a binding is used.
    settings.insert(settings.end(), own.begin(), own.end());
    adjustRows(rows, prepared, settings);

    // The CSV and dBASE data must be made after the rows are adjusted and before they are moved
    // into the builder below.
    const std::string csvText = VariableExport::text(rows);
    std::vector<std::uint8_t> dbf = KalmetSignals::dbfData(rows, date);
    OrvaneKalmetExport::Builder builder(std::move(rows), std::move(settings),
                                        OrvaneImportReport{std::move(prepared.lines), 0, 0, true},
                                        std::move(prepared.alarmSources));
    const XmlNodePtr communication = project.section("COMMUNICATION");
    const DfmObject::Ptr form = builder.projectForm(prepared.doc, *communication);
    // The report is taken out last, as the builder adds lines to it while it makes objects of the
    // form.
    return KalmetFiles{windows1250(DfmWriter::write(*form, "inline")), std::move(dbf),
                       windows1250(csvText), std::move(builder.report)};
}

} // namespace tarvik
