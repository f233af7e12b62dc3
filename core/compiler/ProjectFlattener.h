#pragma once

#include "compiler/CompileContext.h"

namespace tarvik {

/// Turns the project's pages into one list of blocks: every block of the ordinary pages, each
/// "Macro" block replaced in place by the blocks of its macro page (recursively), each with its
/// key path, thread, name prefix and a resolver for its pins. Fills `flat`, `topBlocks`,
/// `topMacros` and `aliases`; a macro that contains itself is reported as an error and not
/// expanded again.
class ProjectFlattener {
public:
    static void flatten(CompileContext& context);
};

} // namespace tarvik
