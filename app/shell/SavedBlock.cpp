/*
 * Converts a macro's link, as SavedBlockArchive finds it in the project, from standard strings to
 * the Qt types used by the shell; a macro without a link gives none.
 */
#include "shell/SavedBlock.h"

#include "project/QvnProject.h"
#include "service/SavedBlockArchive.h"

namespace tarvik {

std::optional<SavedBlockLink> SavedBlockLink::read(QvnProject& project, const QString& macroName) {
    const std::optional<SavedBlockArchive::Link> link =
        SavedBlockArchive::link(macroName.toStdString(), project);
    if (!link) {
        return std::nullopt;
    }
    SavedBlockLink result{.id = QUuid::fromString(QString::fromStdString(link->id)),
                          .revision = link->revision,
                          .hash = QString::fromStdString(link->hash),
                          .savedAs = std::nullopt};
    // An absent savedAs stays absent and does not become an empty string.
    if (link->savedAs) {
        result.savedAs = QString::fromStdString(*link->savedAs);
    }
    return result;
}

} // namespace tarvik
