#pragma once

namespace tarvik {

/// Makes SIGTERM (a desktop logout, a service stop) and SIGINT (Ctrl+C in a terminal) end the
/// application's event loop as a normal quit does, so that what the program still holds, such as
/// the historians' held rows, is written on the way out. A second signal ends the program at
/// once, so a loop that no longer runs cannot keep it alive. Call once, after the application
/// object exists and before its loop runs.
void quitOnSignals();

} // namespace tarvik
