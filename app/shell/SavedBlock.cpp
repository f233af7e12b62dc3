#include "shell/SavedBlock.h"

#include "project/QvnProject.h"

namespace tarvik {

std::optional<SavedBlockLink> SavedBlockLink::read(QvnProject& project, const QString& macroName) {
    const std::string caption = "*" + macroName.toStdString();
    for (const QvnPage& page : project.pages()) {
        if (page.caption() != caption) {
            continue;
        }
        const std::optional<std::string> id = page.node->attribute("TARVIK_LIB_ID");
        if (!id) {
            return std::nullopt;
        }
        SavedBlockLink link{
            .id = QUuid::fromString(QString::fromStdString(*id)),
            .revision = page.node->intAttribute("TARVIK_LIB_REV").value_or(0),
            .hash = QString::fromStdString(page.node->attribute("TARVIK_LIB_HASH").value_or("")),
            .savedAs = std::nullopt};
        if (const auto savedAs = page.node->attribute("TARVIK_LIB_AS")) {
            link.savedAs = QString::fromStdString(*savedAs);
        }
        return link;
    }
    return std::nullopt;
}

} // namespace tarvik
