#pragma once

#include "shell/EditorState.h"
#include "window/WindowControllers.h"

namespace tarvik::test {

/// An editor state with the controllers its project window gives it (simulation, graph,
/// oscilloscope, AI chat), for views tested without the window.
class ControlledEditorState : public EditorState {
public:
    explicit ControlledEditorState(QObject* parent = nullptr) : EditorState(parent) {
        WindowControllers::attach(*this);
    }
};

} // namespace tarvik::test
