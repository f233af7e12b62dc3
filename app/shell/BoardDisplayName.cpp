#include "shell/BoardDisplayName.h"

#include "catalog/PlcProfiles.h"

namespace tarvik {

QString boardDisplayName(const QString& profile, const PlcProfiles& profiles) {
    struct Entry {
        const char* section;
        const char* board;
    };
    static constexpr Entry boards[] = {
        {"Braxo-P", "Braxo-P"},
        {"Tarvik Lambda", "Arduino UNO R3"},
        {"Tarvik Kappa", "ZariZez"},
        {"Tarvik micro:bit", "BBC micro:bit V2"},
        {"Tarvik Sigma", "Arduino UNO R4"},
        {"Tarvik Omega", "ESP8266"},
        {"ESP32-DevKit", "ESP32"},
        {"Siemens LOGO! 8", "LOGO! 8 / 9"},
    };
    // The names of the table are resolved too: several of them are aliases of the sections
    // the profile table ships. Braxo-P comes first, so that names the table does not know
    // (resolved to Braxo-P as well) show the school board.
    const std::string section = profiles.canonicalName(profile.toStdString());
    for (const Entry& entry : boards) {
        if (section == profiles.canonicalName(entry.section)) {
            return QString::fromUtf8(entry.board);
        }
    }
    return profile;
}

} // namespace tarvik
