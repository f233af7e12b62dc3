#pragma once

#include "selftest/HarnessContext.h"

#include <QString>

#include <optional>

namespace tarvik {

class QvnProject;

/// The two checks of the LOGO! parts against a LOGO! 8 emulated on 127.0.0.1, with no
/// controller and no window on screen. Main thread only; the servers are stopped and their
/// threads joined before a check returns.
class LogoSelfChecks {
public:
    explicit LogoSelfChecks(HarnessContext context) : m_context(std::move(context)) {}

    /// Drives a three-block program (I1 AND I2 to Q1) in drive mode and prints one verdict line
    /// per step; true when every step passed.
    bool runDriveCheck();
    /// Watches an emulated LOGO! with known values from the LOGO! window's shared controller,
    /// saves the window at `path`, then the demo pictures at `path` + ".canvas.png" and
    /// `path` + ".board.png"; the controller's address and watch list are put back. 0 when all
    /// three files were written, else 1 with a line per missing file on the error stream.
    int runMonitorCheck(const QString& path);

    /// The test program of the drive check: a LOGO! project with one page built from its plan;
    /// none when it cannot be built.
    static std::optional<QvnProject> driveProject();

private:
    HarnessContext m_context;
};

} // namespace tarvik
