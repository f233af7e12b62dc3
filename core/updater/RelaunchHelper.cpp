/*
 * Builds the shell command line that waits for a process to end and then runs a program, and
 * spawns it detached from the caller; startDetached() takes the list that arguments() returns.
 */
#include "updater/RelaunchHelper.h"

#include <cerrno>
#include <fcntl.h>
#include <spawn.h>

extern char** environ;

namespace tarvik {

std::vector<std::string> RelaunchHelper::arguments(pid_t process, const std::string& program,
                                                   const std::string& relaunchSwitch) {
    // After -c and the script, sh takes the next word as $0, so "tarvik-update" fills that place
    // and the process id, program and switch land in $1, $2 and $3.
    return {"/bin/sh", "-c",          script, "tarvik-update", std::to_string(process),
            program,   relaunchSwitch};
}

pid_t RelaunchHelper::startDetached(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&files);
    posix_spawnattr_init(&attributes);
    // Its own session: the helper outlives the program and no terminal signal reaches it.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    for (int stream = 0; stream <= 2; ++stream) {
        posix_spawn_file_actions_addopen(&files, stream, "/dev/null",
                                         stream == 0 ? O_RDONLY : O_WRONLY, 0);
    }
    pid_t child = -1;
    const int error = posix_spawn(&child, argv[0], &files, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    posix_spawnattr_destroy(&attributes);
    // posix_spawn returns its error number, which goes into errno only after the destroy calls, so
    // they cannot overwrite it.
    if (error != 0) {
        errno = error;
        return -1;
    }
    return child;
}

} // namespace tarvik
