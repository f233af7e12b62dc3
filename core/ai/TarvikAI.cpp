#include "ai/TarvikAI.h"

#include "Uuid.h"
#include "settings/SettingsStore.h"

namespace tarvik {

std::string TarvikAI::installID(SettingsStore& settings) {
    if (auto stored = settings.stringValue("TarvikInstallID")) {
        return *stored;
    }
    std::string made = newUuidText();
    // A store that cannot be written gives a new identifier on the next launch; that is all.
    (void)settings.set("TarvikInstallID", made);
    return made;
}

} // namespace tarvik
