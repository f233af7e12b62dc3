/*
 * Builds a small program from a JSON plan, draws its page with fixed live values into one PNG and
 * has the caller's renderer draw its board into another. The steps depend on each other: the plan
 * is decoded and built into the first page of a new project, the page is drawn, and the project is
 * then saved to a temporary folder because the board renderer takes a file path. An early return
 * leaves the flags of the steps not reached at false.
 */
#include "connection/LogoDemoPicture.h"

#include "ai/PlanBuilder.h"
#include "ai/ProjectPlan.h"
#include "canvas/OffscreenRender.h"
#include "canvas/PageGeometry.h"
#include "catalog/BlockCatalog.h"
#include "comm/LogoLiveValues.h"
#include "comm/LogoProfile.h"
#include "project/QvnProject.h"

#include <QDir>
#include <QSaveFile>
#include <QTemporaryDir>

#include <exception>
#include <memory>
#include <optional>
#include <ostream>

namespace tarvik {

namespace {

LogoMonitor::State demoState() {
    // These values are set by hand; nothing computes them. Q1 is on because the plan's And block
    // gets I1 and I2, so a change to the inputs here needs a matching change to the output.
    LogoMonitor::State state;
    state.connected = true;
    std::vector<int> inputs(24, 0);
    inputs[0] = inputs[1] = 1;
    std::vector<int> outputs(20, 0);
    outputs[0] = 1;
    std::vector<int> analog(8, 0);
    analog[0] = 734;
    state.values["I"] = std::move(inputs);
    state.values["Q"] = std::move(outputs);
    state.values["AI"] = std::move(analog);
    return state;
}

// A folder only this user can read, outside the shared /tmp when the session has its own.
std::unique_ptr<QTemporaryDir> privateFolder() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    auto folder = runtime.isEmpty()
                      ? std::make_unique<QTemporaryDir>()
                      : std::make_unique<QTemporaryDir>(
                            QDir(runtime).filePath(QStringLiteral("tarvik-logo-XXXXXX")));
    if (!folder->isValid()) {
        return nullptr;
    }
    return folder;
}

bool writeAtomically(const QString& path, const std::string& bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    // The result of write needs no check of its own: QSaveFile remembers a write error, and commit
    // then returns false and leaves an existing file at the path untouched.
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    return file.commit();
}

} // namespace

const char* LogoDemoPicture::plan() {
    // Wires name their ends as block id, dot, connector, so renaming a block here means changing
    // its wires too.
    return R"({"name": "LOGO",
 "blocks": [
  {"id": "Vstupy", "type": "8xDI"},
  {"id": "A1", "type": "And"},
  {"id": "Vystupy", "type": "8xDO"},
  {"id": "Analog", "type": "8xAI"},
  {"id": "K1", "type": "Comparator"}
 ],
 "wires": [
  ["Vstupy.DI0", "A1.X0"],
  ["Vstupy.DI1", "A1.X1"],
  ["A1.Q", "Vystupy.DO0"],
  ["Analog.AI0", "K1.A"]
 ]})";
}

LogoDemoPicture::Written LogoDemoPicture::renderLogoDemoPNG(const QString& path,
                                                           const BoardRenderer& board,
                                                           std::ostream& err) {
    Written written;
    QvnProject project(QvnProject::newProjectRoot(QvnProject::creatorName()));
    project.root()->setAttribute(std::string(LogoProfile::name), "PROFILE");
    std::optional<ProjectPlan> decoded;
    try {
        decoded = ProjectPlan::decode(plan());
    } catch (const std::exception&) {
        return written;
    }
    if (project.pages().empty()) {
        return written;
    }
    const std::string page = project.pages().front().caption();
    const PlanBuilder::Result built =
        PlanBuilder::buildPage(*decoded, project, page, BlockCatalog::shared());
    // Builder errors are reported but don't end the run. What was built is still drawn, so the
    // result can be true even though errors were printed.
    if (!built.errors.empty()) {
        for (std::size_t i = 0; i < built.errors.size(); ++i) {
            err << (i ? "\n" : "") << built.errors[i];
        }
        err << "\n" << std::flush;
    }

    LogoLiveValues live(project);
    // The values must be in place before pagePicture below, which draws with them.
    live.update(demoState());
    const QString caption = QString::fromStdString(page);
    const PageLayout layout = PageGeometry::forEditor().page(project, caption);
    const qreal margin = OffscreenRender::margin;
    // Negative offsets move the left and top edges outwards, so the margin surrounds the page on
    // four sides.
    const QRectF rect = layout.bounds.adjusted(-margin, -margin, margin, margin);
    written.page = OffscreenRender::savePNG(
        OffscreenRender::pagePicture(layout, project, caption, &live, rect), path);

    // The folder has to live until the board renderer has returned, as its destructor deletes the
    // folder together with the project file.
    const std::unique_ptr<QTemporaryDir> folder = privateFolder();
    if (!folder) {
        return written;
    }
    const QString projectPath = folder->filePath(QStringLiteral("tarvik-logo-board.qvn"));
    if (!writeAtomically(projectPath, project.data(QvnProject::FileFormat::qvn))) {
        return written;
    }
    QString boardPath = path;
    // "logo.canvas.png" becomes "logo.board.png". The path must contain ".canvas.png" for the two
    // pictures to get different names.
    boardPath.replace(QStringLiteral(".canvas.png"), QStringLiteral(".board.png"));
    written.board = board(projectPath.toLocal8Bit().toStdString(),
                          boardPath.toLocal8Bit().toStdString());
    return written;
}

} // namespace tarvik
