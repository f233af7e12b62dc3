#pragma once

#include "selftest/HarnessContext.h"

#include <QString>

#include <optional>
#include <string>
#include <utility>

namespace tarvik {

class QvnProject;

/// The render scenarios of the launch modes: each loads a project, runs it in a simulator for a
/// fixed stretch and saves one view as a PNG file. Each returns the process's status: 0 when
/// every file was written, else 1 with a line on the error stream. Main thread only.
class RenderHarness {
public:
    explicit RenderHarness(HarnessContext context) : m_context(std::move(context)) {}

    /// Milliseconds the board render simulates.
    static constexpr double boardTime = 1200;
    /// Milliseconds the scope scenario simulates, and the period of its square wave on DI5.
    static constexpr double scopeTime = 3000;
    static constexpr int scopePeriod = 700;

    /// The project's virtual board after 1.2 s with DI0 and DI5 on and AI0 at 512.
    int renderBoard(const std::string& projectPath, const std::string& output);
    /// The first page after that many passes over the threads.
    int renderPage(const std::string& projectPath, const std::string& output, long long passes);
    /// The AI chat panel with a canned conversation; with a project also its board, to the
    /// output path followed by ".board.png".
    int renderAIPanel(const std::string& output, const std::optional<std::string>& projectPath);
    /// The oscilloscope panel after 3 s of a square wave on DI5.
    int renderScope(const std::string& projectPath, const std::string& output);

    /// The assistant's answer of the AI panel picture.
    static QString cannedAnalysis();

    /// The project at the path; none (and, when `report`, the line "cannot load " and the path
    /// on the error stream) when it cannot be read.
    std::optional<QvnProject> load(const std::string& path, bool report) const;
    /// 1 with "cannot write " and the path on the error stream.
    int notWritten(const std::string& path) const;

private:
    HarnessContext m_context;
};

} // namespace tarvik
