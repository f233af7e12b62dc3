#pragma once

#include <iosfwd>

namespace tarvik {

class Application;
class SettingsStore;
struct LaunchMode;

/// Registers the core's steps of every project read and write (built-in macros, then the
/// catalog normalisation, which must follow them). Once per process; later calls do nothing.
void installCoreHooks();

/// Hands the ground the makers of the project window and the single windows, which compose the
/// features. Before the first Application; later calls replace them with the same.
void installWindowFactory();

/// Makes the extension store the one the ground sees, hands it the program's windows and lets
/// it follow the account. Once, before the first project window opens.
void installExtensionStore(Application& application);

/// Runs a launch mode without windows and gives the exit status: the appearance line, or the
/// note that a render or self-test mode is not in this build (status 0, but 1 for the LOGO!
/// drive test, whose status tells success).
int runHeadless(const LaunchMode& mode, const SettingsStore& settings, std::ostream& out,
                std::ostream& err);

} // namespace tarvik
