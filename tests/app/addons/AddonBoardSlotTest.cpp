#include "addons/AddonBoardSlot.h"

#include "AddonsFixture.h"
#include "addons/EditorAddonHost.h"
#include "app/ControlledEditorState.h"
#include "connection/BoardConnections.h"
#include "shell/QvnDocument.h"

#include <QAbstractButton>
#include <QLabel>
#include <QUndoStack>

#include <gtest/gtest.h>

namespace tarvik::test {
namespace {

/// A window's board slot over the manager of the fixture, with a label as its own board.
struct SlotFixture : AddonsFixture {
    QvnDocument document;
    ControlledEditorState state;
    BoardConnections connections{settings, state.sim(), document};
    QLabel* fallback = new QLabel("deska");
    AddonBoardSlot slot{document, state, connections, fallback, *addons};

    void setProfile(const std::optional<std::string>& profile) {
        XmlNodePtr before = document.project().root()->copy();
        document.project().root()->setAttribute(profile, "PROFILE");
        document.registerUndo(std::move(before), QStringLiteral("Deska"));
    }
    std::string shownName() const { return slot.shown()->objectName().toStdString(); }
    /// The slot shown with the add-on "vzor" loaded for the signed-in account.
    void showVzor() {
        slot.show();
        offer("vzor", "good");
        listAddons({"vzor"});
        signIn();
        settle();
    }
};

TEST(AddonBoardSlotTest, WithoutAddonsTheWindowsOwnBoardShows) {
    SlotFixture f;
    f.slot.show();
    EXPECT_EQ(f.slot.shown(), f.fallback);
    EXPECT_TRUE(f.fallback->isVisible());
}

// The first add-on by name that offers a view for the profile wins; the slot follows the
// profile and the manager's changes, and falls back once no add-on offers one.
TEST(AddonBoardSlotTest, ShowsTheFirstOfferFollowingProfileAndAddons) {
    SlotFixture f;
    f.setProfile("Braxo-P");
    f.slot.show();
    f.offer("vzor", "good");
    f.offer("druhy", "second");
    f.listAddons({"vzor", "druhy"});
    f.signIn();
    f.settle();
    ASSERT_EQ(f.loadedNames(), (std::set<std::string>{"druhy", "vzor"}));
    EXPECT_EQ(f.shownName(), "addon-druhy-Braxo-P");

    // "druhy" knows only the school board; the other profile goes to "vzor".
    f.setProfile("Tarvik ZariZez");
    EXPECT_EQ(f.shownName(), "addon-vzor-Tarvik ZariZez");
    // No PROFILE asks for "".
    f.setProfile(std::nullopt);
    EXPECT_EQ(f.shownName(), "addon-vzor-");

    f.setProfile("Braxo-P");
    f.listAddons({"vzor"});
    EXPECT_EQ(f.shownName(), "addon-vzor-Braxo-P");
    f.setProfile("Tarvik ZariZez");
    f.listAddons({"druhy"});
    f.settle();
    EXPECT_EQ(f.slot.shown(), f.fallback) << "druhy has no view of this profile";
    f.signOut();
    f.setProfile("Braxo-P");
    EXPECT_EQ(f.slot.shown(), f.fallback);
}

// A view may reach its add-on up to its own end, so a dropped add-on goes only after it.
TEST(AddonBoardSlotTest, ADroppedAddonsViewIsDeletedBeforeTheAddonIsReleased) {
    SlotFixture f;
    f.showVzor();
    QWidget* view = f.slot.shown();
    ASSERT_NE(view, f.fallback);
    const int released = releasedAddons()["vzor"];
    std::optional<int> releasedWhenTheViewWent;
    QObject::connect(view, &QObject::destroyed,
                     [&] { releasedWhenTheViewWent = releasedAddons()["vzor"]; });
    f.listAddons({});
    EXPECT_EQ(releasedWhenTheViewWent, std::optional(released));
    EXPECT_EQ(releasedAddons()["vzor"], released + 1);
    EXPECT_EQ(f.slot.shown(), f.fallback);
}

TEST(AddonBoardSlotTest, TheAddonsViewEditsTheProjectThroughTheHost) {
    SlotFixture f;
    f.showVzor();
    auto* view = qobject_cast<QAbstractButton*>(f.slot.shown());
    ASSERT_TRUE(view);
    // The add-on read the profile through the program's own model.
    const std::string profile = f.document.project().root()->attribute("PROFILE").value_or("");
    EXPECT_EQ(view->text().toStdString(), "vzor: " + profile);
    view->click();
    EXPECT_EQ(f.document.project().root()->attribute("ADDON_EDIT"), "1");
    EXPECT_EQ(f.document.undoStack()->undoText(), QStringLiteral("Změna z doplňku"));
}

} // namespace
} // namespace tarvik::test
