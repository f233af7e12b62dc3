/*
 * Checks the two ways of writing a widget to a PNG: renderImagePNG, which uses two pixels per
 * point, and renderViewPNG, which uses a given window size at one pixel per point. Each test
 * builds a small widget, writes it into the fixture's temporary folder and reads the file back for
 * its size or single pixels. The application's appearance is state shared between tests, so the
 * fixture puts the light one back.
 */
#include "selftest/OffscreenWriters.h"

#include "shell/Appearance.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QTemporaryDir>

#include <memory>

namespace tarvik {
namespace {

// An unreadable or absent file gives an invalid QSize, which then fails the comparison with the
// expected size.
QSize pngSize(const QString& path) {
    QImageReader reader(path);
    return reader.canRead() ? reader.size() : QSize();
}

// A plain panel that paints its background from the palette, as the app's views do.
std::unique_ptr<QWidget> panel(QSize size) {
    auto widget = std::make_unique<QLabel>(QStringLiteral("Deska"));
    widget->setAutoFillBackground(true);
    widget->setFixedSize(size);
    return widget;
}

class OffscreenWritersTest : public ::testing::Test {
protected:
    // The appearance belongs to the application, not to the test, so a dark one would otherwise
    // carry over into the next test, even after a failed ASSERT.
    ~OffscreenWritersTest() override { Appearance::apply(AppAppearance::light); }
    QString file(const char* name) const { return QDir(m_folder.path()).filePath(name); }

    QTemporaryDir m_folder;
};

TEST_F(OffscreenWritersTest, ImagesHaveTwicePointsAndWindowsTheirPointSize) {
    // A view in a fixed frame, and a smaller view centred in a frame.
    const std::unique_ptr<QWidget> scope = panel(QSize(1000, 330));
    ASSERT_TRUE(OffscreenWriters::renderImagePNG(*scope, file("scope.png")));
    EXPECT_EQ(pngSize(file("scope.png")), QSize(2000, 660));

    std::unique_ptr<QWidget> red = panel(QSize(100, 50));
    QPalette palette = red->palette();
    palette.setColor(QPalette::Window, Qt::red);
    red->setPalette(palette);
    const std::unique_ptr<QWidget> framed = OffscreenWriters::framed(std::move(red), QSize(900, 420));
    ASSERT_TRUE(OffscreenWriters::renderImagePNG(*framed, file("framed.png")));
    const QImage picture(file("framed.png"));
    EXPECT_EQ(picture.size(), QSize(1800, 840));
    // The 100 by 50 view is centred in 900 by 420 points, so in pixels red covers x from 800 to
    // 999 and y from 370 to 469. The point (900, 420) lies inside it, and (900, 300) lies 70
    // pixels above its top edge.
    EXPECT_EQ(picture.pixelColor(900, 420), QColor(Qt::red)) << "the view sits in the middle";
    EXPECT_NE(picture.pixelColor(10, 10), QColor(Qt::red));
    EXPECT_NE(picture.pixelColor(900, 300), QColor(Qt::red)) << "and keeps its own size";

    // Without a size the view is drawn at its size hint.
    QLabel hinted(QStringLiteral("ZariZez"));
    // Polishing applies the style and font first, so the hint taken here is the one the renderer
    // meets.
    hinted.ensurePolished();
    const QSize hint = hinted.sizeHint();
    ASSERT_TRUE(OffscreenWriters::renderImagePNG(hinted, file("hint.png")));
    EXPECT_EQ(pngSize(file("hint.png")), hint * 2);

    QLabel chat(QStringLiteral("co tohle dělá a co je špatně?"));
    ASSERT_TRUE(OffscreenWriters::renderViewPNG(chat, file("chat.png"), 340, 700));
    EXPECT_EQ(pngSize(file("chat.png")), QSize(340, 700));
    EXPECT_FALSE(chat.isVisible()) << "the window is gone after the picture";
}

TEST_F(OffscreenWritersTest, AFolderThatDoesNotExistGetsNoFile) {
    const QString missing = file("none/board.png");
    const std::unique_ptr<QWidget> view = panel(QSize(40, 30));
    EXPECT_FALSE(OffscreenWriters::renderImagePNG(*view, missing));
    EXPECT_FALSE(OffscreenWriters::renderViewPNG(*view, missing, 40, 30));
    EXPECT_FALSE(QFile::exists(missing));
    // The writer must not create the parent folder either.
    EXPECT_FALSE(QDir(file("none")).exists());
}

TEST_F(OffscreenWritersTest, ADarkAppearanceStillGivesLightPictures) {
    Appearance::apply(AppAppearance::dark);
    ASSERT_TRUE(Appearance::effectiveIsDark());
    const std::unique_ptr<QWidget> view = panel(QSize(60, 40));
    ASSERT_TRUE(OffscreenWriters::renderImagePNG(*view, file("image.png")));
    ASSERT_TRUE(OffscreenWriters::renderViewPNG(*view, file("window.png"), 60, 40));
    const QColor light = Appearance::palette(false).color(QPalette::Window);
    for (const char* name : {"image.png", "window.png"}) {
        const QImage picture(file(name));
        // The pixel (2, 2) is close to the corner, above the vertically centred text, so it shows
        // plain background.
        EXPECT_EQ(picture.pixelColor(2, 2).rgb(), light.rgb()) << name;
    }
    EXPECT_TRUE(Appearance::effectiveIsDark()) << "the application keeps its appearance";
}

} // namespace
} // namespace tarvik
