#pragma once

#include <functional>
#include <string>
#include <vector>

class QObject;
class QString;

namespace tarvik {

/// One application-wide service of a windowed launch.
struct LaunchService {
    std::string name;
    std::function<void()> start;
};

/// The steps of a windowed launch once the program's objects exist, each supplied by main():
/// a test gives its own to see their order.
struct LaunchSteps {
    /// Loads the installed extension packages, so that the launch's files open with their blocks.
    std::function<void()> loadExtensions;
    /// Opens the launch's files (the untitled window when no window is open after them).
    std::function<void()> openFiles;
    /// Opens the project set to start at login when this launch came at login; its SCADA
    /// runner then starts once its window is open.
    std::function<void()> openLoginProject;
    /// Started in this order once the event loop runs.
    std::vector<LaunchService> services;
};

/// The services a normal launch starts, in their order: the removal of the key older versions
/// kept, the update check, the account, the cloud library (which follows the account) and the
/// extension store.
std::vector<LaunchService> applicationServices();

/// Opens the login project through the application's opening of files.
std::function<void()> loginProjectStep(std::function<void(const QString& path)> open);

/// Loads the extensions, opens the login project and the files and, when `startsServices`,
/// queues the services to start in their order once the event loop runs (as long as `context`
/// lives). The modes that try the account, the cloud or the breadboard by hand start none of
/// them.
void runLaunch(const LaunchSteps& steps, bool startsServices, QObject& context);

} // namespace tarvik
