/*
 * Holds the data of one export and answers lookups in it. The constructor takes over the rows and
 * settings and indexes its own copies, by position or by reference, which is why both stay const;
 * conversion steps then query them and draw unique component names.
 */
#include "interchange/OrvaneKalmetBuilder.h"

#include "interchange/KalmetColors.h"

namespace tarvik::OrvaneKalmetExport {

Builder::Builder(std::vector<VariableRow> rows, std::vector<OrvaneSignalSettings> settings,
                 OrvaneImportReport report, std::vector<std::string> alarmSources)
    : rows(std::move(rows)), settings(std::move(settings)), report(std::move(report)),
      alarmSources(std::move(alarmSources)), m_settingsIndex(this->settings) {
    // `this->` is needed: the parameter of the same name has been moved from. Rows without a
    // visible pin are not indexed, and the first of equal keys wins.
    for (std::size_t i = 0; i < this->rows.size(); ++i) {
        if (const auto& visiblePin = this->rows[i].visiblePin) {
            m_rowIndex.try_emplace({this->rows[i].module, *visiblePin}, i);
        }
    }
}

std::optional<DfmValue> Builder::colorValue(std::optional<std::string_view> text) const {
    return KalmetColors::value(text, isa);
}

std::string Builder::componentName(std::string_view id, std::string_view prefix) {
    std::string name;
    for (const char c : id) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            c == '_') {
            name.push_back(c);
        }
    }
    // With the prefix "Label", "1-a" is reduced to "1a" and becomes "Label1a".
    if (name.empty() || (name.front() >= '0' && name.front() <= '9')) {
        name.insert(0, prefix);
    }
    return usedNames.take(
        name, [](const std::string& taken, int n) { return taken + std::to_string(n); });
}

const VariableRow* Builder::row(std::int64_t module, std::int64_t visiblePin) const {
    const auto found = m_rowIndex.find({module, visiblePin});
    return found == m_rowIndex.end() ? nullptr : &rows[found->second];
}

const OrvaneSignalSettings* Builder::settingsEntry(const OrvaneBinding& binding) const {
    return m_settingsIndex.entry(binding);
}

} // namespace tarvik::OrvaneKalmetExport
