/*
 * Builds the controllers of one window and registers them with its editor state in a single call.
 * The Qt parent chain runs from state to this object to the controllers, so destroying the state
 * frees them all.
 */
#include "window/WindowControllers.h"

#include "account/TarvikAccount.h"
#include "ai/AIController.h"
#include "settings/SettingsStore.h"
#include "shell/EditorState.h"
#include "signals/GraphRecorder.h"
#include "signals/ScopeState.h"
#include "simulation/SimulationController.h"
#include "simulator/ScopeCapture.h"

namespace tarvik {

WindowControllers::WindowControllers(EditorState& state)
    : QObject(&state), m_scope(std::make_unique<ScopeCapture>()) {
    EditorState::Controllers controllers;
    controllers.sim = new SimulationController(this);
    controllers.graph = new GraphRecorder(this);
    // Owned by the unique pointer, not by the parent chain; the state gets a plain pointer.
    controllers.scope = m_scope.get();
    controllers.scopeView = new ScopeState(this);
    controllers.ai = new AIController(SettingsStore::shared(), &TarvikAccount::shared, this);
    state.setControllers(controllers);
}

// Defined here because the unique pointer needs the complete ScopeCapture type to delete it.
WindowControllers::~WindowControllers() = default;

void WindowControllers::attach(EditorState& state) {
    new WindowControllers(state);
}

} // namespace tarvik
