/*
 * Runs the library palette against extensions: which extension blocks it offers for a profile and
 * a set of installed ids, how update notices show and close, and how a changed package reaches
 * blocks already placed in a document. The fixture makes a fake store the global one for the
 * length of a test, so the palette is fed from plain fields. A test changes such a field first and
 * emits the matching signal second, then checks the palette at once, so the reaction has to happen
 * inside the emit. Packages go into a shared library, which the fixture empties again afterwards.
 */
#include "shell/LibraryPalette.h"

#include "Base64.h"
#include "catalog/PlcProfiles.h"
#include "core/extensions/ExtensionFixture.h"
#include "extensions/ExtensionLibrary.h"
#include "shell/EditorState.h"
#include "shell/ExtensionStore.h"
#include "shell/QvnDocument.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QToolButton>
#include <QUndoStack>

#include <gtest/gtest.h>

namespace tarvik {
namespace {

/// A store whose state the test sets.
class FakeStore : public ExtensionStore {
public:
    // Changing this alone announces nothing; a test emits installedChanged after it.
    std::set<std::string> ids;
    // Raised before generationChanged is emitted, so a listener that compares generations sees a
    // new number.
    std::int64_t count = 0;
    std::vector<ExtensionNotice> list;
    // One entry per openStore call, so it shows both which profile was passed and how often the
    // store was opened.
    QStringList opened;

    std::set<std::string> installed() const override { return ids; }
    QString title(const std::string& id) const override { return QString::fromStdString(id); }
    std::int64_t generation() const override { return count; }
    const std::vector<ExtensionNotice>& notices() const override { return list; }
    // Erases before it emits, so a listener that calls notices() from the signal gets the
    // shortened list.
    void dismissNotice(const ExtensionNotice& notice) override {
        std::erase(list, notice);
        emit noticesChanged();
    }
    void openStore(QWidget*, const QString& profile) override { opened << profile; }
};

struct PaletteExtensions : ::testing::Test {
    FakeStore store;
    QvnDocument document;
    EditorState state;
    const BlockCatalog& catalog = BlockCatalog::shared();

    PaletteExtensions() { ExtensionStore::install(&store); }
    ~PaletteExtensions() override {
        // The destructor body runs before the members are destroyed, so the global store is reset
        // while the fake still exists.
        ExtensionStore::install(nullptr);
        // The library is shared by the whole process; an empty package list keeps one test's
        // packages out of the next.
        ExtensionLibrary::shared().install({}, catalog);
    }
    // Compares the raw category, not the translated title the palette shows. The profile is read
    // from the document at each call, so a test can change it between two calls.
    bool offersCutebot(const std::set<std::string>& installed) {
        for (const auto& group : LibraryPalette::catalogGroups(document.project(), {}, catalog,
                                                               PlcProfiles::shared(), installed)) {
            if (group.first == "Tarvik/Cutebot Pro") {
                return true;
            }
        }
        return false;
    }
};

TEST_F(PaletteExtensions, AnExtensionsBlocksAreOfferedOnceItIsInstalled) {
    document.project().root()->setAttribute(std::string("Tarvik micro:bit"), "PROFILE");
    // Profile and document are the same in both checks; only the installed set decides the result.
    EXPECT_FALSE(offersCutebot({}));
    EXPECT_TRUE(offersCutebot({"cutebot-pro"}));
    // Its package allows only the micro:bit.
    document.project().root()->setAttribute(std::string("Braxo-P"), "PROFILE");
    // Being installed is not enough: the profile still rules the group out.
    EXPECT_FALSE(offersCutebot({"cutebot-pro"}));

    // The palette follows an install.
    document.project().root()->setAttribute(std::string("Tarvik micro:bit"), "PROFILE");
    LibraryPalette palette(document, state, catalog, PlcProfiles::shared());
    // Searches the widget tree afresh on each call, because a redraw may replace the header
    // labels.
    const auto cutebotHeader = [&] {
        for (QLabel* label : palette.findChildren<QLabel*>(QStringLiteral("sectionHeader"))) {
            if (label->text() == QStringLiteral("Cutebot Pro (rozšíření)")) {
                return true;
            }
        }
        return false;
    };
    EXPECT_FALSE(cutebotHeader());
    // The ids must be in place before the signal, since the palette looks them up while handling
    // it.
    store.ids = {"cutebot-pro"};
    emit store.installedChanged();
    EXPECT_TRUE(cutebotHeader());

    // The store button opens the store for the project's profile.
    for (QToolButton* button : palette.findChildren<QToolButton*>()) {
        if (button->text() == QStringLiteral("Rozšíření")) {
            button->click();
        }
    }
    // Comparing the whole list also proves that the store was opened exactly once.
    EXPECT_EQ(store.opened, QStringList{QStringLiteral("Tarvik micro:bit")});
}

TEST_F(PaletteExtensions, NoticesShowAndCloseOneByOne) {
    // Set before the palette is built, since no noticesChanged is emitted for them here. The
    // second notice has no changes, which must not stop it from showing.
    store.list = {{.id = "a", .title = "Autíčko", .version = "1.1", .changes = {"Rychlejší"}},
                  {.id = "b", .title = "Bzučák", .version = "2.0", .changes = {}}};
    LibraryPalette palette(document, state, catalog, PlcProfiles::shared());
    QWidget* first = palette.findChild<QWidget*>(QStringLiteral("extensionNotice:a"));
    ASSERT_NE(first, nullptr);
    EXPECT_NE(palette.findChild<QWidget*>(QStringLiteral("extensionNotice:b")), nullptr);
    QStringList texts;
    for (QLabel* label : first->findChildren<QLabel*>()) {
        texts << label->text();
    }
    EXPECT_TRUE(texts.contains(QStringLiteral("Autíčko 1.1")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Rozšíření se aktualizovalo.")));
    EXPECT_TRUE(texts.contains(QStringLiteral("• Rychlejší")));
    // Closing goes through the store: dismissNotice erases notice "a" and its signal makes the
    // palette drop the widget.
    first->findChild<QToolButton*>()->click();
    // A widget released with deleteLater stays findable until its deferred delete is handled, and
    // no event loop runs here to do that. The pointer in first must not be used after this.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(palette.findChild<QWidget*>(QStringLiteral("extensionNotice:a")), nullptr);
    EXPECT_NE(palette.findChild<QWidget*>(QStringLiteral("extensionNotice:b")), nullptr);
}

// A new install that changes a placed block's pins is one undo step; one that changes nothing
// adds none.
TEST_F(PaletteExtensions, AGenerationChangeRefreshesPlacedBlocksAsOneUndoStep) {
    const std::string macroIO = catalog.blockOfType("Macro IO")->guid;
    const std::string guid = "{00000000-0000-0000-0000-0000000000E1}";
    // Builds a package whose library is a small project with one macro page and one interface
    // block of KIND 0. The inputs are written as OUT_PIN elements, because the interface block
    // hands them out inside the macro. With {"A", "B"} it gets two OUT_PINs, and a placed block is
    // expected to end up with two inputs.
    const auto package = [&](std::vector<std::string> inputs) {
        std::string pins;
        for (const std::string& pin : inputs) {
            pins += "<OUT_PIN PIN_NAME=\"" + pin + "\" TYPE=\"I\"/>";
        }
        const std::string library =
            "<QVN_PROJ><PAGES><PAGE CAPTION=\"*Motor\"/></PAGES><MODULES><MODULE ID=\"1\" "
            "PAGE=\"*Motor\" GUID=\"" +
            macroIO + "\" KIND=\"0\"><OUT_PINS>" + pins +
            "</OUT_PINS></MODULE></MODULES></QVN_PROJ>";
        // The manifest and the block guid are the same for each package made here, so two packages
        // differ only in their pins.
        ExtensionPackage made{.manifest = testing::testManifest("auticko"),
                              .examples = {},
                              .macros = std::vector{testing::extensionBlock("Motor", guid)},
                              .library = base64Encode(std::string_view(library))};
        return made;
    };
    ExtensionLibrary::shared().install({package({"A"})}, catalog);
    XmlNodePtr block = XmlNode::make("MODULE", {{"ID", "1"}, {"PAGE", "List 1"}, {"GUID", guid}});
    // append returns the node just added, so the pin lands inside IN_PINS and not beside it.
    block->append(XmlNode::make("IN_PINS"))
        ->append(XmlNode::make("IN_PIN", {{"PIN_NAME", "A"}, {"VALUE", "3"}}));
    block->append(XmlNode::make("PARAM_PINS"));
    block->append(XmlNode::make("OUT_PINS"));
    // Goes straight into the tree without registerUndo, so placing the block adds no undo step of
    // its own.
    document.project().section("MODULES")->append(block);
    LibraryPalette palette(document, state, catalog, PlcProfiles::shared());
    // Taken after the palette is built, so that only steps caused by the signals below are
    // counted.
    const int steps = document.undoStack()->count();

    // The generation moves on while the package stays as it was; the placed block already has pin
    // A, so nothing is recorded.
    ++store.count;
    emit store.generationChanged();
    EXPECT_EQ(document.undoStack()->count(), steps);

    ExtensionLibrary::shared().install({package({"A", "B"})}, catalog);
    ++store.count;
    emit store.generationChanged();
    ASSERT_EQ(document.undoStack()->count(), steps + 1);
    // The undo stack counts from 0, so index steps is the command just added; the assertion above
    // makes sure it exists.
    EXPECT_EQ(document.undoStack()->text(steps), QStringLiteral("Aktualizace rozšíření"));
    // Reads through the node appended above, so the refresh has to change that very node rather
    // than put another in its place.
    EXPECT_EQ(QvnModule{block}.inputPins().size(), 2u);
}

} // namespace
} // namespace tarvik
