#pragma once

namespace tarvik {

class ProjectWindow;

/// Gives a project window its menu bar, its sheets and its request handling, all bound to the
/// window's EditorState and document.
void installProjectCommands(ProjectWindow& window);

} // namespace tarvik
