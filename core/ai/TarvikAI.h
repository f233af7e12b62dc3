#pragma once

#include <string>

namespace tarvik {

class SettingsStore;

/// Where the assistant's requests go and who this installation is.
class TarvikAI {
public:
    /// The installation's identifier under "TarvikInstallID"; the first read makes a new
    /// upper-case UUID and stores it, later reads return the stored text, whatever its form.
    static std::string installID(SettingsStore& settings);
};

} // namespace tarvik
