/*
 * Copies the project's XML tree, wraps the copy in a new QvnProject and compiles that.
 */
#include "shell/ProgramCompile.h"

#include "catalog/BlockCatalog.h"
#include "compiler/PlcCompiler.h"
#include "project/QvnProject.h"

namespace tarvik {

CompiledProgram compileProject(QvnProject& project) {
    return PlcCompiler(QvnProject(project.root()->copy()), BlockCatalog::shared()).compile();
}

} // namespace tarvik
