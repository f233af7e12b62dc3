/*
 * Turns menu commands into create calls of the library, passing a name and the project's bytes.
 * Each call comes with a callback that learns only success or failure: a failure opens the cloud
 * window, and a success closes the document that was saved, if it is still there. The callbacks
 * hold copies of what they need, so they do not depend on the commands object.
 */
#include "cloud/CloudCommands.h"

#include "cloud/CloudLibrary.h"
#include "shell/EditorState.h"
#include "shell/QvnDocument.h"

#include <QFileInfo>
#include <QPointer>

#include <string>
#include <vector>

namespace tarvik {

namespace {

std::vector<std::uint8_t> nativeData(const QvnProject& project) {
    const std::string data = project.data(QvnProject::FileFormat::tarvik);
    return {data.begin(), data.end()};
}

} // namespace

CloudCommands::CloudCommands(CloudLibrary& library, std::function<void()> openCloudWindow)
    : m_library(library), m_openCloudWindow(std::move(openCloudWindow)) {}

QString CloudCommands::newProjectName() {
    return QStringLiteral("Nový projekt");
}

std::vector<std::uint8_t> CloudCommands::newProjectData() {
    return nativeData(QvnProject(QvnProject::newProjectRoot(QvnProject::creatorName())));
}

void CloudCommands::newCloudProject() {
    m_library.create(newProjectName(), newProjectData(), true,
                     [open = m_openCloudWindow](bool created) {
                         if (!created) {
                             open();
                         }
                     });
}

bool CloudCommands::canSaveToCloud(const EditorState& state) {
    return state.currentDocument() != nullptr && !CloudLibrary::isInCloudFolder(state.filePath());
}

QString CloudCommands::cloudName(const std::optional<QString>& filePath,
                                 const QvnProject& project) {
    if (filePath) {
        // Only the last extension goes: "lampa.v2.jzt" gives "lampa.v2".
        return QFileInfo(*filePath).completeBaseName();
    }
    const std::optional<std::string> name = project.root()->attribute("NAME");
    // An empty NAME counts as none.
    if (name && !name->empty()) {
        return QString::fromStdString(*name);
    }
    return QStringLiteral("Bez názvu");
}

void CloudCommands::saveToCloud(const EditorState& state, std::function<void(QvnDocument&)> close) {
    // Becomes null when the document is deleted while the library works, which the callback tests
    // before closing it.
    const QPointer<QvnDocument> document = state.currentDocument();
    if (document == nullptr) {
        return;
    }
    // Name and bytes are taken now, before this method returns.
    m_library.create(cloudName(state.filePath(), document->project()),
                     nativeData(document->project()), true,
                     [document, close = std::move(close), open = m_openCloudWindow](bool created) {
                         // After a failure the document stays open.
                         if (!created) {
                             open();
                         } else if (document != nullptr) {
                             close(*document);
                         }
                     });
}

} // namespace tarvik
