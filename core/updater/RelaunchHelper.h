#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace tarvik {

/// The small shell program that starts the new release once this process has ended: it waits
/// for the process id to go, then runs the program unless the switch is "1" (tests).
class RelaunchHelper {
public:
    static constexpr const char* script =
        "while kill -0 \"$1\" 2>/dev/null; do sleep 0.5; done; [ \"$3\" = 1 ] || exec \"$2\"";

    /// The whole command line, "/bin/sh" first; every value is its own argument, never parsed
    /// by the shell.
    static std::vector<std::string> arguments(pid_t process, const std::string& program,
                                              const std::string& relaunchSwitch);
    /// Starts the command in a session of its own, its standard streams on /dev/null; the
    /// process id, or -1 with errno set when it could not start.
    static pid_t startDetached(const std::vector<std::string>& arguments);
};

} // namespace tarvik
