/*
 * Checks that the LOGO! demo renderer draws a page picture itself and hands the board picture to a
 * callback, together with a project file that exists just for that time. The callbacks here draw
 * nothing: they record the paths they are given and, in the first test, load the project while it
 * is still on disk. The checks after the call then use those recorded values.
 */
#include "connection/LogoDemoPicture.h"

#include "canvas/OffscreenRender.h"
#include "canvas/PageGeometry.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <sstream>

namespace tarvik {
namespace {

TEST(LogoDemoPictureTest, DrawsThePageAndTheBoardFromAPrivateProjectThatIsRemoved) {
    QTemporaryDir runtime;
    const QByteArray before = qgetenv("XDG_RUNTIME_DIR");
    // Must be set before rendering, because the private project folder is expected below this
    // directory.
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    const QString page = QDir(runtime.path()).filePath("x.png.canvas.png");

    std::string projectPath;
    std::string boardPath;
    bool existedDuringBoard = false;
    std::optional<QvnProject> project;
    std::ostringstream err;
    const LogoDemoPicture::Written written = LogoDemoPicture::renderLogoDemoPNG(
        page,
        [&](const std::string& file, const std::string& png) {
            // The project has to be loaded inside the callback: its folder is gone once the
            // renderer returns.
            projectPath = file;
            boardPath = png;
            existedDuringBoard = QFile::exists(QString::fromStdString(file));
            project = OffscreenRender::loadProject(file);
            return true;
        },
        err);
    // The saved value goes back before the checks, since a failing ASSERT leaves the test at once.
    qputenv("XDG_RUNTIME_DIR", before);

    EXPECT_TRUE(written.page);
    EXPECT_TRUE(written.board);
    EXPECT_EQ(err.str(), "") << "every block of the plan is in the catalog";
    EXPECT_EQ(boardPath, QDir(runtime.path()).filePath("x.png.board.png").toStdString());
    const QFileInfo saved(QString::fromStdString(projectPath));
    // The added slash keeps a sibling folder whose name merely starts the same from matching.
    EXPECT_TRUE(saved.absolutePath().startsWith(runtime.path() + "/")) << projectPath;
    EXPECT_NE(saved.absolutePath(), runtime.path()) << "a folder of its own";
    EXPECT_TRUE(existedDuringBoard);
    EXPECT_FALSE(QFileInfo::exists(saved.absolutePath())) << "removed afterwards";

    ASSERT_TRUE(project);
    EXPECT_EQ(project->root()->attribute("PROFILE"), "Siemens LOGO! 8");
    ASSERT_FALSE(project->pages().empty());
    const QString caption = QString::fromStdString(project->pages().front().caption());
    const PageLayout layout = PageGeometry::forEditor().page(*project, caption);
    const QImage picture(page);
    // The picture adds 40 points to each dimension and has two pixels per point, rounded up: a
    // width of 100.2 would give 281.
    EXPECT_EQ(picture.width(), static_cast<int>(std::ceil((layout.bounds.width() + 40) * 2)));
    EXPECT_EQ(picture.height(), static_cast<int>(std::ceil((layout.bounds.height() + 40) * 2)));
    EXPECT_EQ(picture.pixelColor(1, 1), QColor(Qt::white)) << "on white, with no grid";
}

TEST(LogoDemoPictureTest, APathWithoutTheCanvasEndingGetsBothPicturesInOnePlace) {
    QTemporaryDir folder;
    const QString path = QDir(folder.path()).filePath("demo.png");
    std::string boardPath;
    std::ostringstream err;
    LogoDemoPicture::renderLogoDemoPNG(
        path,
        [&](const std::string&, const std::string& png) {
            boardPath = png;
            return true;
        },
        err);
    // The name does not end in .canvas.png, so there is nothing to swap for .board.png.
    EXPECT_EQ(boardPath, path.toStdString());
}

} // namespace
} // namespace tarvik
