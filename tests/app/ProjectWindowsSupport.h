#pragma once

#include "shell/DocumentController.h"
#include "shell/DocumentWindow.h"
#include "window/ProjectWindow.h"

#include <QList>

namespace tarvik::test {

/// The project window a document window of the application is: the installed factory makes
/// only project windows.
inline ProjectWindow* projectWindow(DocumentWindow* window) {
    return static_cast<ProjectWindow*>(window);
}

/// The open project windows, in opening order.
inline QList<ProjectWindow*> projectWindows(const DocumentController& documents) {
    QList<ProjectWindow*> windows;
    for (DocumentWindow* window : documents.windows()) {
        windows.append(projectWindow(window));
    }
    return windows;
}

} // namespace tarvik::test
