#pragma once

#include "compiler/CompiledProgram.h"

namespace tarvik {

class QvnProject;

/// Compiles a copy of the project with the shared block catalogue, leaving the project as it
/// is. The compiler's headers name a member `emit`, which the window toolkit takes for its own
/// keyword; only this file's source includes them.
CompiledProgram compileProject(QvnProject& project);

} // namespace tarvik
