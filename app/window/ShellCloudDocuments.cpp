/*
 * Answers the cloud library's requests about a file by finding the project window that holds it
 * and passing the request to that window's document. Except for opening, each request goes through
 * the same path lookup, and a file that no window holds yields false or no action.
 */
#include "window/ShellCloudDocuments.h"

#include "shell/DocumentController.h"
#include "shell/DocumentWindow.h"
#include "shell/QvnDocument.h"

#include <QDir>

namespace tarvik {

DocumentWindow* ShellCloudDocuments::find(const QString& path) const {
    // Both sides are cleaned, so "/a/./b" matches "/a/b", but the comparison is textual and
    // resolves no symbolic links.
    const QString wanted = QDir::cleanPath(path);
    for (DocumentWindow* window : m_documents.windows()) {
        const auto& file = window->document().filePath();
        if (file && QDir::cleanPath(*file) == wanted) {
            return window;
        }
    }
    return nullptr;
}

bool ShellCloudDocuments::isOpen(const QString& path) const {
    return find(path) != nullptr;
}

bool ShellCloudDocuments::isEdited(const QString& path) const {
    const DocumentWindow* window = find(path);
    return window != nullptr && window->document().isModified();
}

bool ShellCloudDocuments::reload(const QString& path) {
    DocumentWindow* window = find(path);
    return window != nullptr && !window->document().reload();
}

void ShellCloudDocuments::close(const QString& path) {
    if (DocumentWindow* window = find(path)) {
        window->closeWithoutSaving();
    }
}

bool ShellCloudDocuments::autosave(const QString& path) {
    DocumentWindow* window = find(path);
    // The dereference relies on find(), which returns only windows whose document has a file.
    return window != nullptr && !window->document().saveAs(*window->document().filePath());
}

std::optional<QString> ShellCloudDocuments::openAndShow(const QString& path) {
    return m_documents.openFile(path);
}

} // namespace tarvik
