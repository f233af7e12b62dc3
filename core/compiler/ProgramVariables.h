#pragma once

#include "compiler/CompileContext.h"
#include "compiler/CompiledProgram.h"

namespace tarvik {

/// What a watcher of the board needs to find block outputs: the named variables of the blocks
/// on ordinary pages and of the macro outputs, the output map by block ID, and the macro outputs
/// whose value comes from outside the macro.
class ProgramVariables {
public:
    /// Fills `variables` (sorted by name), `outputs` and `passThroughOutputs` of the program.
    static void collect(CompileContext& context, CompiledProgram& program);
};

} // namespace tarvik
