#pragma once

#include <string>
#include <string_view>

namespace tarvik {

class SettingsStore;

/// Where the assistant's requests go, and the identifier of this installation.
class TarvikAI {
public:
    /// The setting (also a launch argument) that names another AI proxy base.
    static constexpr std::string_view baseURLSetting = "TarvikAIBaseURL";
    static constexpr std::string_view installIDSetting = "TarvikInstallID";

    /// The account service's default base followed by the version segment "v1beta".
    static std::string defaultProxyBaseURL();
    /// The setting's base when it is https or http to this computer, else the default.
    static std::string proxyBaseURL(const SettingsStore& settings);
    /// The shared settings' base, fixed at its first use.
    static const std::string& proxyBaseURL();

    /// The stored identifier, or a new UUID that is stored first.
    static std::string installID(SettingsStore& settings);
};

} // namespace tarvik
