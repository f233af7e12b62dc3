/*
 * Determines the base address for the assistant's requests and the identifier of this
 * installation, with SettingsStore holding the override and the identifier.
 */
#include "ai/TarvikAI.h"

#include "Uuid.h"
#include "service/TarvikIDClient.h"
#include "settings/SettingsStore.h"

namespace tarvik {

std::string TarvikAI::defaultProxyBaseURL() {
    // No slash is added here, so the service's base has to end with one.
    return std::string(TarvikIDClient::defaultBaseURL) + "v1beta";
}

std::string TarvikAI::proxyBaseURL(const SettingsStore& settings) {
    const std::optional<std::string> value = settings.stringValue(baseURLSetting);
    const std::optional<std::string> accepted =
        value ? TarvikIDClient::acceptedBaseURL(*value) : std::nullopt;
    return accepted.value_or(defaultProxyBaseURL());
}

const std::string& TarvikAI::proxyBaseURL() {
    // Evaluated once, so a setting changed afterwards has no effect until the program restarts.
    static const std::string base = proxyBaseURL(SettingsStore::shared());
    return base;
}

std::string TarvikAI::installID(SettingsStore& settings) {
    if (const std::optional<std::string> stored = settings.stringValue(installIDSetting)) {
        return *stored;
    }
    std::string id = newUuidText();
    // Stored before it is returned, so that the next call finds the same identifier.
    settings.set(installIDSetting, id);
    return id;
}

} // namespace tarvik
