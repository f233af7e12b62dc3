#include "cloud/CloudCommands.h"

#include "cloud/CloudLibrary.h"
#include "cloud/CloudOperations.h"
#include "project/QvnProject.h"

#include <QFileInfo>

namespace tarvik {

namespace {

std::vector<std::uint8_t> nativeBytes(const QvnProject& project) {
    const std::string data = project.data(QvnProject::FileFormat::tarvik);
    return {data.begin(), data.end()};
}

} // namespace

QString cloudNameFor(const std::optional<QString>& filePath, const QvnProject& project) {
    if (filePath) {
        return QFileInfo(*filePath).completeBaseName();
    }
    const auto name = project.root()->attribute("NAME");
    return name && !name->empty() ? QString::fromStdString(*name) : QStringLiteral("Bez názvu");
}

bool canSaveToCloud(bool hasDocument, const std::optional<QString>& filePath) {
    return hasDocument && !CloudLibrary::isInCloudFolder(filePath);
}

void newCloudProject(CloudOperations& operations, std::function<void()> openCloudWindow) {
    const QvnProject project(QvnProject::newProjectRoot(QvnProject::creatorName()));
    operations.create(QStringLiteral("Nový projekt"), nativeBytes(project), true,
                      [openCloudWindow = std::move(openCloudWindow)](bool created) {
                          if (!created && openCloudWindow) {
                              openCloudWindow();
                          }
                      });
}

void saveToCloud(CloudOperations& operations, const QvnProject& project,
                 const std::optional<QString>& filePath, std::function<void()> closeDocument,
                 std::function<void()> openCloudWindow) {
    operations.create(cloudNameFor(filePath, project), nativeBytes(project), true,
                      [closeDocument = std::move(closeDocument),
                       openCloudWindow = std::move(openCloudWindow)](bool created) {
                          if (created) {
                              closeDocument();
                          } else {
                              openCloudWindow();
                          }
                      });
}

} // namespace tarvik
