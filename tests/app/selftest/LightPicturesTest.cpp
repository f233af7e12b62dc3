#include "selftest/BreadboardScenarios.h"
#include "selftest/RenderHarness.h"

#include "app/ControlledEditorState.h"
#include "app/TextContrast.h"
#include "settings/SettingsStore.h"
#include "shell/Appearance.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <map>
#include <sstream>

namespace tarvik {
namespace {

// How many pixels of two pictures of one size differ.
int differingPixels(const QImage& a, const QImage& b) {
    int count = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            count += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
        }
    }
    return count;
}

// The board with its breadboard card, the breadboard demo with its pin strip and parts palette,
// and the AI panel with its answer bubble and the board beside it.
std::map<std::string, QImage> pictures(const QString& folder, const char* tag) {
    SettingsStore settings(QDir(folder).filePath("settings.json").toStdString());
    std::ostringstream out;
    std::ostringstream err;
    const HarnessContext context{out, err, settings,
                                 [] { return std::make_unique<test::ControlledEditorState>(); }};
    const std::string project =
        QDir(QStringLiteral(TARVIK_TEST_DATA_DIR)).filePath("simulation/board.qvn").toStdString();
    const auto file = [&](const char* name) {
        return QDir(folder).filePath(QString::fromLatin1(tag) + name).toStdString();
    };
    // The demo first: it lays out the shared breadboard that the board's card then shows.
    EXPECT_EQ(BreadboardScenarios(context).renderBreadboardPlus(project, file("-plus.png")), 0);
    RenderHarness harness(context);
    EXPECT_EQ(harness.renderBoard(project, file("-board.png")), 0) << err.str();
    EXPECT_EQ(harness.renderAIPanel(file("-ai.png"), project), 0) << err.str();
    std::map<std::string, QImage> made;
    for (const char* name : {"-plus.png", "-board.png", "-ai.png", "-ai.png.board.png"}) {
        made[name] = QImage(QString::fromStdString(file(name)));
    }
    return made;
}

TEST(LightPicturesTest, PicturesMadeUnderTheDarkAppearanceAreThoseOfTheLight) {
    QTemporaryDir folder;
    Appearance::apply(AppAppearance::light);
    const std::map<std::string, QImage> light = pictures(folder.path(), "light");
    std::map<std::string, QImage> dark;
    {
        const test::DarkAppearance appearance;
        dark = pictures(folder.path(), "dark");
        EXPECT_TRUE(Appearance::effectiveIsDark()) << "the application keeps its appearance";
    }
    for (const auto& [name, picture] : light) {
        const QImage& other = dark.at(name);
        ASSERT_FALSE(picture.isNull()) << name;
        ASSERT_EQ(other.size(), picture.size()) << name;
        EXPECT_EQ(differingPixels(picture, other), 0) << name;
    }
}

} // namespace
} // namespace tarvik
