/*
 * Caches two flags read from the store once at construction; each setter then updates the cached
 * flag, the store and the listeners in that order.
 */
#include "simulation/BoardSettings.h"

#include "settings/SettingsStore.h"

namespace tarvik {
namespace {
// The constructor reads and the setters write under these same keys, so renaming one drops the
// user's saved choice.
constexpr const char* switchesKey = "boardSwitches";
constexpr const char* soundKey = "boardSound";
} // namespace

BoardSettings::BoardSettings(SettingsStore& store, QObject* parent)
    : QObject(parent), m_store(store), m_switches(store.boolValue(switchesKey)),
      m_sound(store.boolValue(soundKey)) {}

BoardSettings& BoardSettings::shared() {
    // Never destroyed, as the store it reads.
    static BoardSettings* settings = new BoardSettings(SettingsStore::shared());
    return *settings;
}

void BoardSettings::setSwitches(bool value) {
    // Setting the current value neither writes nor signals, so listeners that set it back cannot
    // loop.
    if (value == m_switches) {
        return;
    }
    m_switches = value;
    m_store.set(switchesKey, value);
    emit switchesChanged(value);
}

void BoardSettings::setSound(bool value) {
    if (value == m_sound) {
        return;
    }
    m_sound = value;
    m_store.set(soundKey, value);
    emit soundChanged(value);
}

} // namespace tarvik
