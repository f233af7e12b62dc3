/*
 * Drives the strip of page tabs with simulated clicks and checks what it reports. Selecting a tab
 * writes the page into the shared editor state, and the highlight is expected to follow that
 * state. Adding, renaming, deleting and flagging are only announced through signals, so the tests
 * record these with spies and need no project.
 */
#include "shell/PageTabs.h"

#include "shell/EditorState.h"

#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>
#include <set>

namespace tarvik {
namespace {

// The state is declared before the tabs because they are constructed from it and must not outlive
// it.
struct PageTabsFixture : ::testing::Test {
    EditorState state;
    PageTabs tabs{state};
    std::set<QString> readOnly;
    std::set<QString> hidden;

    // Flags reach the tabs as two predicates over the sets above, so a test fills the sets first
    // and then calls this.
    void show(const QStringList& pages) {
        tabs.setPages(
            pages, [this](const QString& c) { return readOnly.contains(c); },
            [this](const QString& c) { return hidden.contains(c); });
    }
    // Finds an entry by its exact visible text, including the ellipsis character. It returns null
    // when nothing matches, and the tests use the result directly.
    QAction* action(QMenu& menu, const QString& text) {
        for (QAction* action : menu.actions()) {
            if (action->text() == text) {
                return action;
            }
        }
        return nullptr;
    }
};

TEST_F(PageTabsFixture, ClickShowsThePageAndMarksTheSelectedTab) {
    state.setPage("List 1");
    show({"List 1", "*Makro", "List 2"});
    tabs.resize(600, 40);
    tabs.show();
    ASSERT_NE(tabs.tab("List 2"), nullptr);
    EXPECT_TRUE(tabs.tab("List 1")->property("selected").toBool());
    EXPECT_TRUE(tabs.tab("List 1")->font().bold());

    QTest::mouseClick(tabs.tab("List 2"), Qt::LeftButton);
    EXPECT_EQ(state.page(), "List 2");
    EXPECT_TRUE(tabs.tab("List 2")->property("selected").toBool());
    EXPECT_FALSE(tabs.tab("List 1")->property("selected").toBool());
    EXPECT_FALSE(tabs.tab("List 1")->font().bold());

    QTest::mouseClick(tabs.tab("*Makro"), Qt::LeftButton);
    EXPECT_EQ(state.page(), "*Makro");
}

TEST_F(PageTabsFixture, DoubleClickSelectsThenAsksToRename) {
    show({"List 1", "List 2"});
    tabs.show();
    QSignalSpy rename(&tabs, &PageTabs::renameRequested);
    // A user's double click begins with an ordinary click, so one is sent first; it may select the
    // tab but must not ask for a rename, which is why exactly one signal is expected.
    QTest::mouseClick(tabs.tab("List 2"), Qt::LeftButton);
    QTest::mouseDClick(tabs.tab("List 2"), Qt::LeftButton);
    EXPECT_EQ(state.page(), "List 2");
    ASSERT_EQ(rename.count(), 1);
    EXPECT_EQ(rename.at(0).at(0).toString(), "List 2");
}

TEST_F(PageTabsFixture, ContextMenuOffersDeleteOnlyWithTwoPagesAndShowsTheFlags) {
    show({"List 1"});
    std::unique_ptr<QMenu> single(tabs.createContextMenu("List 1", nullptr));
    EXPECT_FALSE(action(*single, "Smazat list…")->isEnabled());

    readOnly.insert("List 2");
    show({"List 1", "List 2"});
    std::unique_ptr<QMenu> menu(tabs.createContextMenu("List 2", nullptr));
    EXPECT_TRUE(action(*menu, "Smazat list…")->isEnabled());
    EXPECT_TRUE(action(*menu, "Jen pro čtení")->isChecked());
    EXPECT_FALSE(action(*menu, "Skrýt list")->isChecked());

    QSignalSpy remove(&tabs, &PageTabs::deleteRequested);
    QSignalSpy lock(&tabs, &PageTabs::toggleReadOnlyRequested);
    QSignalSpy hide(&tabs, &PageTabs::toggleHiddenRequested);
    QSignalSpy rename(&tabs, &PageTabs::renameRequested);
    action(*menu, "Smazat list…")->trigger();
    action(*menu, "Jen pro čtení")->trigger();
    action(*menu, "Skrýt list")->trigger();
    action(*menu, "Přejmenovat…")->trigger();
    // Reading through value() yields an empty string when a signal was not sent, so the check
    // fails cleanly instead of indexing an empty list.
    EXPECT_EQ(remove.value(0).value(0).toString(), "List 2");
    EXPECT_EQ(lock.value(0).value(0).toString(), "List 2");
    EXPECT_EQ(hide.value(0).value(0).toString(), "List 2");
    EXPECT_EQ(rename.value(0).value(0).toString(), "List 2");
}

TEST_F(PageTabsFixture, MarksFollowTheFlagsAndTheAddButtonReports) {
    hidden.insert("Skrytý");
    show({"List 1", "Skrytý"});
    EXPECT_TRUE(tabs.tab("List 1")->icon().isNull());
    EXPECT_FALSE(tabs.tab("Skrytý")->icon().isNull());
    EXPECT_EQ(tabs.tab("Chybí"), nullptr);

    tabs.show();
    QSignalSpy add(&tabs, &PageTabs::addRequested);
    EXPECT_EQ(tabs.addButton()->toolTip(), "Nový list");
    QTest::mouseClick(tabs.addButton(), Qt::LeftButton);
    EXPECT_EQ(add.count(), 1);

    // A second call replaces the whole list. The dropped page loses its tab even though its
    // caption is still in the hidden set.
    show({"List 1"});
    EXPECT_EQ(tabs.pages(), QStringList{"List 1"});
    EXPECT_EQ(tabs.tab("Skrytý"), nullptr);
}

} // namespace
} // namespace tarvik
