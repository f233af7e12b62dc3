/*
 * Maps a binding to the position of its first entry in a settings list that the index only refers
 * to, so that list must outlive it unchanged.
 */
#include "interchange/KalmetSettingsIndex.h"

namespace tarvik::OrvaneKalmetExport {

SettingsIndex::SettingsIndex(const std::vector<OrvaneSignalSettings>& settings)
    : m_settings(settings) {
    for (std::size_t i = 0; i < settings.size(); ++i) {
        m_first.try_emplace(settings[i].binding, i);
    }
}

const OrvaneSignalSettings* SettingsIndex::entry(const OrvaneBinding& binding) const {
    const auto found = m_first.find(binding);
    return found == m_first.end() ? nullptr : &m_settings[found->second];
}

} // namespace tarvik::OrvaneKalmetExport
