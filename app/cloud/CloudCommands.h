#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace tarvik {

class CloudOperations;
class QvnProject;

/// The name a document goes to the cloud under: its file's name without the extension, else
/// the project's NAME, else "Bez názvu".
QString cloudNameFor(const std::optional<QString>& filePath, const QvnProject& project);

/// Whether "Uložit do Tarvik Cloudu" applies: a document that is not a cloud copy already.
bool canSaveToCloud(bool hasDocument, const std::optional<QString>& filePath);

/// Creates "Nový projekt" in the cloud and opens it; when that fails the cloud window opens,
/// where the library shows why.
void newCloudProject(CloudOperations& operations, std::function<void()> openCloudWindow);

/// Creates a cloud project of the document's content (unsaved edits included) and opens it;
/// then the document closes, or on failure stays and the cloud window opens.
void saveToCloud(CloudOperations& operations, const QvnProject& project,
                 const std::optional<QString>& filePath, std::function<void()> closeDocument,
                 std::function<void()> openCloudWindow);

} // namespace tarvik
