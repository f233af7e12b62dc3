#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tarvik {

/// What this launch is for, read from the process arguments before the application object
/// exists, so that the modes without windows can choose the offscreen platform.
struct LaunchMode {
    enum class Kind {
        /// Windows and the event loop.
        normal,
        /// "-TarvikPrintAppearance": print the appearance line and end.
        printAppearance,
        /// "-TarvikRenderPNG project output [ticks]".
        renderPage,
        /// "-TarvikTestLogoDrive": the only mode whose exit status tells success.
        testLogoDrive,
        renderLogo,
        renderBoard,
        renderBreadboard,
        testBreadboardDevices,
        renderBreadboardPlus,
        renderAIPanel,
        renderScope,
        /// A mode's flag without its operands, and no other mode: the usage line and status 2
        /// instead of a window that nobody asked for.
        missingOperands,
    };

    Kind kind = Kind::normal;
    /// The flag that chose the mode (for missingOperands, the first such flag in the order of
    /// the modes); empty for normal.
    std::string flag;
    /// The arguments that follow the flag (paths), as many as the mode takes; the AI panel's
    /// optional project path is its second when present.
    std::vector<std::string> arguments;
    /// Simulation ticks of renderPage: the argument after the two paths when it is a decimal
    /// integer (negative counts as 0), else 5.
    long long ticks = 5;
    /// False when "-TarvikAccount", "-TarvikTestProjectBreadboard" or "-TarvikCloudTest" asks
    /// the application-wide network services not to start.
    bool startsServices = true;

    /// The arguments include the program path; a flag matches only exactly, and only its first
    /// occurrence counts. A mode whose arguments are missing is skipped and the next is tried.
    static LaunchMode parse(const std::vector<std::string>& arguments);

    /// No window is shown and the process ends after the mode's work.
    bool isHeadless() const { return kind != Kind::normal; }

    /// "Použití: tarvik FLAG OPERANDS" for a mode that takes operands; empty for another text.
    static std::string usage(std::string_view flag);
};

} // namespace tarvik
