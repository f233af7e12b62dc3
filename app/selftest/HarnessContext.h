#pragma once

#include <functional>
#include <iosfwd>
#include <memory>

namespace tarvik {

class EditorState;
class SettingsStore;

/// Where the render and test scenarios print and what they run on: the settings of the launch
/// (kept in memory) and a maker of editor states with a project window's controllers, which
/// the window's start-up hands down.
struct HarnessContext {
    std::ostream& out;
    std::ostream& err;
    SettingsStore& settings;
    std::function<std::unique_ptr<EditorState>()> editorState;
};

} // namespace tarvik
