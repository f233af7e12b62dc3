#pragma once

#include "project/QvnProject.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace tarvik {

class CloudLibrary;
class EditorState;
class QvnDocument;

/// The menu commands that bring projects into the cloud: a new empty cloud project, and the
/// document of a project window saved as a new cloud project whose copy takes its place. Both
/// hand their work to the library and return at once; what failed is in the library's error,
/// which the cloud window shows, so a failure opens that window.
class CloudCommands {
public:
    CloudCommands(CloudLibrary& library, std::function<void()> openCloudWindow);

    /// Creates and opens a new empty cloud project.
    void newCloudProject();
    /// The name and content a new empty cloud project is created with.
    static QString newProjectName();
    static std::vector<std::uint8_t> newProjectData();
    /// Whether the window's document may go to the cloud: there is one and it is not a local
    /// copy of a cloud project already.
    static bool canSaveToCloud(const EditorState& state);
    /// The name of the new cloud project: the file's name without its extension, else the
    /// project's NAME, else "Bez názvu".
    static QString cloudName(const std::optional<QString>& filePath, const QvnProject& project);
    /// Creates a cloud project of the state's document as it is in memory and opens its copy;
    /// then `close` closes the document, unless it has gone in the meantime. Nothing without a
    /// document.
    void saveToCloud(const EditorState& state, std::function<void(QvnDocument&)> close);

private:
    CloudLibrary& m_library;
    std::function<void()> m_openCloudWindow;
};

} // namespace tarvik
