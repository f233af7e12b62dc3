#include "cloud/CloudViewState.h"

#include "cloud/CloudOperations.h"
#include "project/QvnProject.h"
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

void createEmptyProject(CloudOperations& operations) {
    const QvnProject project(QvnProject::newProjectRoot(QvnProject::creatorName()));
    const std::string data = project.data(QvnProject::FileFormat::tarvik);
    operations.create(QStringLiteral("Nový projekt"),
                      std::vector<std::uint8_t>(data.begin(), data.end()), true, {});
}

} // namespace tarvik
