#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tarvik {

class QvnProject;
class Simulator;

/// What an add-on may see and change of the project window that shows its board view: the
/// project, the simulation and the live values of a LOGO!. The window implements it; every
/// operation belongs to the main thread.
class TarvikAddonHost {
public:
    /// The LOGO! that drive mode drives: its address and the values of its last poll.
    struct LogoDriveValues {
        std::string host;
        std::map<std::string, std::vector<int>> values;
    };
    /// The LOGO! that the board watch watches: the project's address of it, whether it is
    /// connected and the values of its last poll.
    struct LogoWatchValues {
        std::string host;
        bool connected = false;
        std::map<std::string, std::vector<int>> values;
    };

    virtual ~TarvikAddonHost() = default;

    /// The window's live project; a change made on it directly records no undo step.
    virtual QvnProject& project() = 0;
    /// Runs the change on the project and records what it changed as one undo step.
    virtual void edit(const std::string& actionName,
                      const std::function<void(QvnProject&)>& change) = 0;
    /// The simulator while the simulation runs or is paused; none while it is stopped.
    virtual std::shared_ptr<Simulator> simulator() const = 0;
    /// Ends a board watch and LOGO! drive mode, then starts the simulation: a stopped one
    /// afresh, a paused one resumes, a running one goes on.
    virtual void startSimulation() = 0;
    /// Ends LOGO! drive mode and stops the simulation; a board watch goes on.
    virtual void stopSimulation() = 0;
    /// While LOGO! drive mode is active.
    virtual std::optional<LogoDriveValues> logoDriveValues() const = 0;
    /// While the board watch watches a LOGO!, connected or not yet.
    virtual std::optional<LogoWatchValues> logoWatchValues() const = 0;
    /// The computer's IPv4 addresses, numeric, without loopback and link-local ones, in the
    /// order the system lists its interfaces.
    virtual std::vector<std::string> localAddresses() const = 0;
};

} // namespace tarvik
