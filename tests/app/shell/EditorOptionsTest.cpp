/*
 * Tests the editor's view options, which are kept in a SettingsStore under keys of their own. They
 * check the defaults, which kinds of stored value each option accepts, and the signals sent on a
 * change. To see what really reached the disk, the tests open a second store on the same file and
 * read it back.
 */
#include "shell/EditorOptions.h"

#include "settings/SettingsStore.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tarvik {
namespace {

class EditorOptionsTest : public ::testing::Test {
protected:
    // Gives the same path on each call, so several stores within one test share a file, while
    // every test has its own directory.
    std::string file() const { return dir.filePath("settings.json").toStdString(); }

    QTemporaryDir dir;
};

TEST_F(EditorOptionsTest, EmptyDefaultsGiveTheDocumentedStart) {
    SettingsStore settings(file());
    EditorOptions options(settings);
    EXPECT_TRUE(options.showGrid());
    EXPECT_TRUE(options.snapToGrid());
    EXPECT_FALSE(options.fineGrid());
    EXPECT_FALSE(options.lockGraphics());
    EXPECT_FALSE(options.showPinDescription());
    EXPECT_FALSE(options.showHiddenPages());
    // With the fine grid off and snapping on, objects snap every 7 units and the grid is drawn
    // every 14, so each second snap position lies on a line.
    EXPECT_EQ(options.snapStep(), 7);
    EXPECT_EQ(options.gridStep(), 14);
}

TEST_F(EditorOptionsTest, OnlyBooleansCountForTheFirstThreeAndTextsAreReadForTheRest) {
    SettingsStore settings(file());
    // Stored before the options object is built, which then starts from these values. A text or a
    // number is ignored by the first three options and leaves their default, while the last two
    // take "YES" and 1 as true.
    ASSERT_FALSE(settings.set("TarvikShowGrid", std::string("NO")));
    ASSERT_FALSE(settings.set("TarvikSnapToGrid", false));
    ASSERT_FALSE(settings.set("TarvikFineGrid", std::int64_t{1}));
    ASSERT_FALSE(settings.set("TarvikLockGraphics", std::string("YES")));
    ASSERT_FALSE(settings.set("TarvikShowPinDesc", std::int64_t{1}));
    EditorOptions options(settings);
    EXPECT_TRUE(options.showGrid()) << "a text is not a Boolean: the default holds";
    EXPECT_FALSE(options.snapToGrid());
    EXPECT_FALSE(options.fineGrid());
    EXPECT_TRUE(options.lockGraphics());
    EXPECT_TRUE(options.showPinDescription());
    // With snapping off the step is 1, whatever the grid is.
    EXPECT_EQ(options.snapStep(), 1);
}

TEST_F(EditorOptionsTest, AssigningAlwaysStoresButOnlyAChangeIsAnnounced) {
    SettingsStore settings(file());
    EditorOptions options(settings);
    QSignalSpy grid(&options, &EditorOptions::showGridChanged);

    // True is already the default, so nothing changes and no signal is sent, yet the value is
    // stored.
    options.setShowGrid(true);
    EXPECT_EQ(grid.count(), 0);
    // A fresh store knows only what is in the file, so this shows that the value was written by
    // the time the setter returned.
    EXPECT_EQ(SettingsStore(file()).value("TarvikShowGrid"), SettingValue(true))
        << "the same value is written again";

    options.setShowGrid(false);
    options.setFineGrid(true);
    options.setLockGraphics(true);
    options.setShowPinDescription(true);
    options.setSnapToGrid(false);
    EXPECT_EQ(grid.count(), 1);

    SettingsStore reread(file());
    EditorOptions again(reread);
    EXPECT_FALSE(again.showGrid());
    EXPECT_TRUE(again.fineGrid());
    EXPECT_TRUE(again.lockGraphics());
    EXPECT_TRUE(again.showPinDescription());
    EXPECT_FALSE(again.snapToGrid());
}

TEST_F(EditorOptionsTest, HiddenPagesAreOffAtEveryStart) {
    {
        // The inner block ends the first store and its options before the file is opened again, as
        // a restart of the program would.
        SettingsStore settings(file());
        EditorOptions options(settings);
        QSignalSpy hidden(&options, &EditorOptions::showHiddenPagesChanged);
        options.setShowHiddenPages(true);
        options.setShowHiddenPages(true);
        // The second call sets the value it already has, so only the first is announced.
        EXPECT_EQ(hidden.count(), 1);
    }
    SettingsStore settings(file());
    EXPECT_FALSE(EditorOptions(settings).showHiddenPages());
    // The option is never written, so no key is left behind in the file that could turn it on at
    // the next start.
    EXPECT_EQ(settings.value("TarvikShowHiddenPages"), std::nullopt);
}

} // namespace
} // namespace tarvik
