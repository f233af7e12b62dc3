#pragma once

#include "compiler/VariableExport.h"
#include "interchange/DfmObject.h"
#include "interchange/KalmetNames.h"
#include "interchange/KalmetSettingsIndex.h"
#include "interchange/OrvaneImportReport.h"
#include "visualisation/OrvaneSignalSettings.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarvik {
class XmlNode;
}

namespace tarvik::OrvaneKalmetExport {

/// The state of one export to Kalmet, handed by reference to every conversion step: the
/// program's signal rows, the signal settings, the report being built and the names given out.
/// Row and settings lookups are indexed once, so the builder stays where it was made.
class Builder {
public:
    Builder(std::vector<VariableRow> rows, std::vector<OrvaneSignalSettings> settings,
            OrvaneImportReport report, std::vector<std::string> alarmSources);
    Builder(const Builder&) = delete;
    Builder& operator=(const Builder&) = delete;

    const std::vector<VariableRow> rows;
    const std::vector<OrvaneSignalSettings> settings;
    OrvaneImportReport report;
    /// Component names given out so far.
    KalmetNames usedNames;
    /// The display name of each alarm's source signal, by alarm index.
    const std::vector<std::string> alarmSources;
    /// The visualisation uses the "isa101" style.
    bool isa = false;
    /// Zero-based index of the page being converted.
    int currentPage = 0;
    /// Page index to the index of its parent page.
    std::map<int, int> parentIndex;
    std::vector<nlohmann::json> recipes;
    /// An audit view element was met.
    bool sawAudit = false;

    /// The form-text value of a colour text in the current style; none when it names none.
    std::optional<DfmValue> colorValue(std::optional<std::string_view> text) const;

    /// A component name not given out before in this export: the identifier's ASCII letters,
    /// digits and underscores, the class prefix in front when that is empty or begins with a
    /// digit, counted on (2, 3 ...) when taken.
    std::string componentName(std::string_view id, std::string_view prefix);

    /// The Kalmet component of one element, or nullptr when its type has none; counts the
    /// element as converted or skipped and reports what does not carry over.
    DfmObject::Ptr component(const nlohmann::json& element);

    /// The components that stand for one page element: navigation and window buttons, signal
    /// tables, symbol pictures with their state panels, presets and breadcrumbs, and every other
    /// type through component(). pageIDs are the page ids in page order ("" for none).
    std::vector<DfmObject::Ptr> pageComponents(const nlohmann::json& element,
                                               const std::vector<std::string>& pageIDs);
    /// The radio button of option `index` of `count`, sharing the radio's frame.
    DfmObject::Ptr radioOptionComponent(int index, const nlohmann::json& option, bool vertical,
                                        const std::array<std::int64_t, 4>& frame, int count,
                                        const std::string& id, const nlohmann::json& element);
    /// One column item of a signal table.
    static DfmProperties gridColumn(const std::string& caption, const std::string& text,
                                    bool readOnly, bool rightAligned);

    /// The Kalmet project form "Prj" of a flattened document: one tab sheet per page with the
    /// page's components, then the driver and the logger; leaves the report, each line once.
    DfmObject::Ptr projectForm(const nlohmann::json& document, const XmlNode& communication);

    /// The board driver: its address and station from the project's COMMUNICATION element and
    /// one variable matrix per data width.
    DfmObject::Ptr driverObject(const XmlNode& communication) const;
    /// The logger: the logged signals, the archives' signals and the alarms as limit events;
    /// reports what Kalmet's logger cannot do.
    DfmObject::Ptr loggerObject(const nlohmann::json* logging, const nlohmann::json& logs,
                                const nlohmann::json& alarms);
    /// One limit event per condition of every alarm that can be carried over.
    DfmValue::Collection alarmEventItems(const nlohmann::json& alarms);

    /// The first row of that block with that visible pin, or nullptr.
    const VariableRow* row(std::int64_t module, std::int64_t visiblePin) const;
    /// The first settings entry of that binding (station compared too), or nullptr.
    const OrvaneSignalSettings* settingsEntry(const OrvaneBinding& binding) const;

private:
    std::map<std::pair<std::int64_t, std::int64_t>, std::size_t> m_rowIndex;
    SettingsIndex m_settingsIndex;
};

} // namespace tarvik::OrvaneKalmetExport
