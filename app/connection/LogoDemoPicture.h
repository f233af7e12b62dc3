#pragma once

#include <QString>

#include <functional>
#include <iosfwd>
#include <string>

namespace tarvik {

/// Pictures of a small LOGO! 8 program as the editor shows it while a LOGO! is watched: the
/// page with fixed live values of a LOGO! (I1, I2, Q1 on, AI1 at 734) and its virtual board.
/// Needs no LOGO! and no window; main thread only.
class LogoDemoPicture {
public:
    /// Draws a project file's board into a PNG file; true when the file was written.
    using BoardRenderer = std::function<bool(const std::string& project, const std::string& png)>;

    /// What was written.
    struct Written {
        bool page = false;
        bool board = false;
    };

    /// The program's plan, as the assistant's plans are written.
    static const char* plan();
    /// The page picture goes to `path`, the board picture to `path` with every ".canvas.png"
    /// replaced by ".board.png". The board is drawn from the project saved in a private
    /// temporary folder (under $XDG_RUNTIME_DIR when set), which is removed afterwards. The
    /// plan builder's errors go to `err`; every other failure only shows in the result.
    static Written renderLogoDemoPNG(const QString& path, const BoardRenderer& board, std::ostream& err);
};

} // namespace tarvik
