/*
 * Compiles the project before asking for a board connection, so a program with errors never opens
 * one.
 */
#include "visualisation/StationWatch.h"

#include "comm/WatchSession.h"
#include "shell/ProgramCompile.h"

#include <exception>
#include <utility>

namespace tarvik {

std::shared_ptr<WatchSession>
openStationWatch(QvnProject& project,
                 const std::function<std::unique_ptr<QbnMaster>()>& openMaster) {
    CompiledProgram program = compileProject(project);
    if (!program.errors.empty()) {
        return nullptr;
    }
    // A throw from openMaster or from the session's constructor ends here as null.
    try {
        return std::make_shared<WatchSession>(project, std::move(program), openMaster());
    } catch (const std::exception&) {
        return nullptr;
    }
}

} // namespace tarvik
