#pragma once

// The parts of a project window that the visualisation's benchmarks hang on: a document, its
// window state with the window's controllers, and its board connections, with the settings in
// a temporary store.

#include "connection/BoardConnections.h"
#include "settings/SettingsStore.h"
#include "shell/EditorState.h"
#include "shell/QvnDocument.h"
#include "window/WindowControllers.h"

#include <QTemporaryDir>

#include <memory>

namespace tarvik::bench {

struct ProjectWindowParts {
    QTemporaryDir folder;
    SettingsStore settings{folder.filePath(QStringLiteral("settings.json")).toStdString()};
    QvnDocument document;
    EditorState state;
    std::unique_ptr<BoardConnections> connections;

    ProjectWindowParts() {
        WindowControllers::attach(state);
        connections = std::make_unique<BoardConnections>(settings, state.sim(), document);
    }
    ~ProjectWindowParts() { connections->stopAll(); }
};

} // namespace tarvik::bench
