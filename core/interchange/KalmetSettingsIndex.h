#pragma once

#include "visualisation/OrvaneBinding.h"
#include "visualisation/OrvaneSignalSettings.h"

#include <cstddef>
#include <unordered_map>
#include <vector>

namespace tarvik::OrvaneKalmetExport {

/// A list of signal settings looked up by binding in constant time; the first entry of a
/// binding wins, as it would in a walk over the list.
class SettingsIndex {
public:
    explicit SettingsIndex(const std::vector<OrvaneSignalSettings>& settings);

    /// The first entry with the same module, pin and station, or nullptr.
    const OrvaneSignalSettings* entry(const OrvaneBinding& binding) const;

private:
    const std::vector<OrvaneSignalSettings>& m_settings;
    std::unordered_map<OrvaneBinding, std::size_t, OrvaneBindingHash> m_first;
};

} // namespace tarvik::OrvaneKalmetExport
