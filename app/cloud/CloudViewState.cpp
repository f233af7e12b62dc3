#include "cloud/CloudViewState.h"

#include "settings/SettingsStore.h"

namespace tarvik {

CloudViewState CloudViewState::initial(const SettingsStore& settings) {
    CloudViewState state;
    state.grid = !settings.value(gridKey) || settings.boolValue(gridKey);
    return state;
}

void CloudViewState::setGrid(bool value, SettingsStore& settings) {
    grid = value;
    // A choice that cannot be stored still holds for this window.
    (void)settings.set(gridKey, value);
}

} // namespace tarvik
