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

/// Lets the add-on manager follow the account from its start on. Once, before the account
/// starts.
void installAddons();

/// Runs a launch mode without windows and gives the exit status: the appearance line, a render
/// mode (1 when a file it should write is not written) or a self-check (1 when it failed); a
/// mode's flag without its operands prints the mode's usage line on `err` and gives 2.
/// "TARVIK_RC_RESISTOR" is read from the environment for the RC run.
int runHeadless(const LaunchMode& mode, SettingsStore& settings, std::ostream& out,
                std::ostream& err);

} // namespace tarvik
