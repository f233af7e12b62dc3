/*
 * Checks the store window against its model: which content it shows, what a card offers for the
 * state of its item, and how its buttons lead back to model operations. The sheet keeps using the
 * model it was given, so remakeStore() has to come before the sheet is built. Showing the sheet
 * while signed in starts a refresh and a check of its own. Cases that need a settled state
 * therefore leave it hidden and run the model themselves, and those that show it wait for the
 * outcome.
 */
#include "addons/StoreSheet.h"

#include "ExtensionsFixture.h"
#include "addons/StoreCard.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>

namespace tarvik::test {
namespace {

// Finds a button by its exact text, or returns null. isVisibleTo() asks whether the button would
// show if the widget did, so it also works on a sheet that is not on screen, while a button hidden
// within the widget is passed over.
QPushButton* buttonOf(QWidget& widget, const QString& text) {
    for (QPushButton* button : widget.findChildren<QPushButton*>()) {
        if (button->text() == text && button->isVisibleTo(&widget)) {
            return button;
        }
    }
    return nullptr;
}

/// Signs in and installs the package, whose id is "auticko".
void installAuticko(ExtensionsFixture& f, const ExtensionPackage& package) {
    // The order matters: installing needs a signed-in account and a package the service already
    // offers.
    f.signIn();
    f.service.addStorePackage(asJson(package));
    f.run([&](auto done) { f.model->install("auticko", done); });
}

/// Shows the sheet and, once the listing has come, presses the card's "Odinstalovat".
void pressUninstall(ExtensionsFixture& f, StoreSheet& sheet) {
    sheet.show();
    // Both conditions are needed: loading() may be false before the refresh has begun, and a card
    // may be there while it still runs. A failed ASSERT leaves only this helper, so callers wrap
    // it in ASSERT_NO_FATAL_FAILURE to stop as well.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !f.model->loading() && sheet.card("auticko"); }, 5000));
    // The click returns while the question is still open, which lets the caller inspect and answer
    // it.
    sheet.card("auticko")->button(QStringLiteral("Odinstalovat"))->click();
}

TEST(StoreSheetTest, SignedOutOnlyThePromptAndTheFooterShow) {
    ExtensionsFixture f;
    int accountWindows = 0;
    // Replaces the fixture's actions for this case, so documents are no longer collected in
    // f.shown.
    f.model->setWindowActions(
        {.showDocument = {}, .openFile = {}, .openAccountWindow = [&] { ++accountWindows; }});
    StoreSheet sheet(*f.model, QString());
    sheet.show();
    EXPECT_EQ(sheet.content(), StoreSheet::Content::signInPrompt);
    EXPECT_EQ(sheet.width(), 520);
    EXPECT_NE(buttonOf(sheet, QStringLiteral("Hotovo")), nullptr);
    EXPECT_NE(sheet.autoUpdateSwitch(), nullptr);
    buttonOf(sheet, QStringLiteral("Přihlásit se…"))->click();
    EXPECT_EQ(accountWindows, 1);
    EXPECT_TRUE(sheet.isVisible());

    // Signing in switches the content at once; the sheet fetches nothing by itself.
    f.signIn();
    // Signed in but without a listing or a running refresh, the sheet counts as empty; the list
    // appears once loading starts.
    EXPECT_EQ(sheet.content(), StoreSheet::Content::empty);
    EXPECT_EQ(f.count("/v1/store"), 0u);
}

TEST(StoreSheetTest, EachContentStateInItsOrder) {
    ExtensionsFixture f;
    f.signIn();
    StoreSheet sheet(*f.model, QString());
    EXPECT_EQ(sheet.content(), StoreSheet::Content::empty);

    // Loading with nothing listed: the list and the spinner, no empty-store text.
    f.service.addStorePackage(asJson(motorPackage("auticko", "1.0.0")));
    bool done = false;
    // Started without run(), which would wait for the end. The checks that follow have to see the
    // state while the request is under way, so nothing before waitFor() may process events.
    f.model->refresh([&] { done = true; });
    EXPECT_EQ(sheet.content(), StoreSheet::Content::list);
    EXPECT_TRUE(sheet.spinning());
    ASSERT_TRUE(waitFor(done));
    EXPECT_FALSE(sheet.spinning());
    EXPECT_NE(sheet.card("auticko"), nullptr);
    EXPECT_EQ(sheet.errorLabel(), nullptr);

    // A later failure keeps the cards and shows the error under them.
    f.service.failRequests({.method = "GET", .path = "/v1/store", .times = 2}, 500, "server_error",
                           "Obchod je teď nedostupný.");
    f.run([&](auto finished) { f.model->refresh(finished); });
    EXPECT_EQ(sheet.content(), StoreSheet::Content::list);
    // Stops here if the label is missing, because the next line dereferences it.
    ASSERT_NE(sheet.errorLabel(), nullptr);
    EXPECT_EQ(sheet.errorLabel()->text(), QStringLiteral("Obchod je teď nedostupný."));

    // Failed with nothing listed: the error alone.
    ExtensionsFixture g;
    // A second fixture is needed, as the first already has a listing and would keep showing its
    // cards. With no cards, the error takes the whole content.
    g.signIn();
    g.service.failRequests({.method = "GET", .path = "/v1/store"}, 500, "server_error",
                           "Obchod je teď nedostupný.");
    StoreSheet failed(*g.model, QString());
    g.run([&](auto finished) { g.model->refresh(finished); });
    EXPECT_EQ(failed.content(), StoreSheet::Content::error);
    EXPECT_EQ(failed.errorLabel()->text(), QStringLiteral("Obchod je teď nedostupný."));
}

TEST(StoreSheetTest, ShowingRefreshesThenChecks) {
    ExtensionsFixture f;
    f.signIn();
    f.service.addStorePackage(asJson(motorPackage("auticko", "1.0.0")));
    f.installOnService("auticko");
    StoreSheet sheet(*f.model, QString());
    sheet.show();
    // The check after the listing fetches the package the account lacks here.
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.localVersion("auticko").has_value(); }, 5000));
    // The refresh and the check share one listing: a single request to the store serves both.
    EXPECT_EQ(f.count("/v1/store"), 1u);
}

// What a card shows by the state of its item; the program is 2.0.
TEST(StoreSheetTest, CardsFollowTheirItemsState) {
    struct Case {
        const char* what;
        std::string minApp;
        bool installed;
        bool offerNewer;
        // Buttons that must be on the card and enabled; those in the next field must not exist at
        // all.
        std::vector<QString> buttons;
        std::vector<QString> absent;
        QString version;
        // Text of the toggle for the list of changes, or no value if the card must not have one.
        // It names the listed version 1.1.0 even where the card shows the local 1.0.0.
        std::optional<QString> changes;
    } const cases[] = {
        {"not installed",
         "1.0",
         false,
         false,
         {QStringLiteral("Instalovat")},
         {QStringLiteral("Otevřít ukázku")},
         QStringLiteral("verze 1.1.0"),
         std::nullopt},
        {"not installed, program too old",
         "3.0",
         false,
         false,
         {},
         {QStringLiteral("Instalovat")},
         QStringLiteral("verze 1.1.0"),
         std::nullopt},
        {"installed",
         "1.0",
         true,
         false,
         {QStringLiteral("Otevřít ukázku"), QStringLiteral("Odinstalovat")},
         {QStringLiteral("Instalovat")},
         QStringLiteral("verze 1.1.0"),
         QStringLiteral("Co je nového ve verzi 1.1.0")},
        {"installed, newer offered",
         "1.0",
         true,
         true,
         {QStringLiteral("Aktualizovat na 1.1.0"), QStringLiteral("Otevřít ukázku"),
          QStringLiteral("Odinstalovat")},
         {},
         QStringLiteral("verze 1.0.0"),
         QStringLiteral("Co je nového ve verzi 1.1.0")},
        {"installed, listed version needs a newer program",
         "3.0",
         true,
         false,
         {},
         {QStringLiteral("Otevřít ukázku"), QStringLiteral("Odinstalovat")},
         QStringLiteral("verze 1.0.0"),
         QStringLiteral("Co je nového ve verzi 1.1.0")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExtensionsFixture f;
        f.signIn();
        // Automatic updates are off exactly where a newer version is to be offered; otherwise the
        // check would install it and the update button would never appear.
        f.settings.set(Extensions::kAutoUpdateKey, !c.offerNewer);
        f.remakeStore();
        f.service.addStorePackage(asJson(motorPackage("auticko", "1.1.0", c.minApp)));
        if (c.installed) {
            f.installOnService("auticko");
            // The local package is older where the listing must be ahead of it, either offered or
            // held back by minApp "3.0". In the remaining installed case both are 1.1.0, so the
            // check finds nothing to do.
            if (c.offerNewer || c.minApp == "3.0") {
                f.library.install({motorPackage("auticko", "1.0.0")}, testing::shippedCatalog());
            } else {
                f.library.install({motorPackage("auticko", "1.1.0")}, testing::shippedCatalog());
            }
        }
        StoreSheet sheet(*f.model, QString());
        // The listing comes first and the check second, as when the sheet is shown, but each is
        // waited for. The card is looked up only after both, when its state has settled.
        f.run([&](auto done) { f.model->refresh(done); });
        f.run([&](auto done) { f.model->checkUpdates(false, done); });
        StoreCard* card = sheet.card("auticko");
        ASSERT_NE(card, nullptr);
        for (const QString& text : c.buttons) {
            ASSERT_NE(card->button(text), nullptr) << text.toStdString();
            EXPECT_TRUE(card->button(text)->isEnabled());
        }
        for (const QString& text : c.absent) {
            EXPECT_EQ(card->button(text), nullptr) << text.toStdString();
        }
        // Comparing the presence of the label with the flag covers both directions: it must be
        // there when installed and missing when not.
        EXPECT_EQ(card->label(QStringLiteral("Nainstalováno")) != nullptr, c.installed);
        EXPECT_NE(card->label(c.version), nullptr);
        EXPECT_EQ(card->label(QStringLiteral("Potřebuje Tarvik 3.0 nebo novější.")) != nullptr,
                  c.minApp == "3.0");
        // This sentence needs both conditions, since it speaks of an update held back. A package
        // that is not installed gets only the general requirement above.
        EXPECT_EQ(card->labelStartingWith(QStringLiteral("Novější verze rozšíření potřebuje")) !=
                      nullptr,
                  c.installed && c.minApp == "3.0");
        ASSERT_EQ(card->changesToggle() != nullptr, c.changes.has_value());
        if (c.changes) {
            EXPECT_EQ(card->changesToggle()->text(), *c.changes);
            // The changes start folded, so the line exists only after the click. Its text is the
            // fixture's "Verze " plus the version, with a bullet put in front by the card.
            EXPECT_EQ(card->label(QStringLiteral("• Verze 1.1.0")), nullptr);
            card->changesToggle()->click();
            EXPECT_NE(card->label(QStringLiteral("• Verze 1.1.0")), nullptr);
        }
    }
}

TEST(StoreSheetTest, ABusyCardSpinsAndDisablesItsButtonsOnly) {
    ExtensionsFixture f;
    f.signIn();
    f.service.addStorePackage(asJson(motorPackage("auticko", "1.0.0")));
    // A second item is needed to show that the busy state stays with one card.
    ExtensionPackage other = motorPackage("jine", "1.0.0");
    f.service.addStorePackage(asJson(other));
    StoreSheet sheet(*f.model, QString());
    f.run([&](auto done) { f.model->refresh(done); });
    // Set directly, with no operation behind it, so the state cannot end while the card is being
    // read.
    f.model->setBusy("auticko");
    EXPECT_TRUE(sheet.card("auticko")->spinning());
    EXPECT_FALSE(sheet.card("auticko")->button(QStringLiteral("Instalovat"))->isEnabled());
    EXPECT_FALSE(sheet.card("jine")->spinning());
    EXPECT_TRUE(sheet.card("jine")->button(QStringLiteral("Instalovat"))->isEnabled());
}

TEST(StoreSheetTest, TheProfileRowNamesTheBoardsAndAMismatch) {
    // Starts as false, so the first check proves that profileText() writes it and the second that
    // it is written anew.
    bool matches = false;
    // An empty project profile counts as a match, so no warning is added.
    EXPECT_EQ(StoreSheet::profileText({"Braxo-P"}, QString(), &matches),
              QStringLiteral("Pro: Braxo-P"));
    EXPECT_TRUE(matches);
    // The board is shown under a fuller name with its profile in brackets. The project's "Braxo-P"
    // is not in the list, which adds the warning and clears the flag.
    EXPECT_EQ(StoreSheet::profileText({"Tarvik micro:bit"}, QStringLiteral("Braxo-P"), &matches),
              QStringLiteral("Pro: BBC micro:bit V2 (profil Tarvik micro:bit) – tento projekt má "
                             "jiný profil"));
    EXPECT_FALSE(matches);
}

// The manifest's icon names a file of the bundled symbols: anything but a bundled name shows
// the store's symbol, so no path can leave the folder.
TEST(StoreSheetTest, OnlyBundledSymbolNamesAreUsed) {
    const QString store = QStringLiteral("puzzle.extension");
    EXPECT_EQ(StoreSheet::iconName(std::string("cpu")), QStringLiteral("cpu"));
    // The name is judged as it stands, not as the path it would lead to: "cpu/../cpu" would end at
    // a bundled symbol and is still refused. A dot inside is no reason for refusal, as the store's
    // own symbol has one; "nic.takoveho" fails because it is not bundled.
    for (const std::optional<std::string>& icon : std::initializer_list<std::optional<std::string>>{
             std::nullopt, "", "../../icons/cpu", "/etc/passwd", "nic.takoveho", ".cpu",
             "cpu/../cpu"}) {
        EXPECT_EQ(StoreSheet::iconName(icon), store) << icon.value_or("(none)");
    }
}

TEST(StoreSheetTest, UninstallAsksFirstAndCancelDoesNothing) {
    ExtensionsFixture f;
    installAuticko(f, motorPackage("auticko", "1.0.0"));
    StoreSheet sheet(*f.model, QString());
    ASSERT_NO_FATAL_FAILURE(pressUninstall(f, sheet));
    ASSERT_TRUE(sheet.confirmUninstall());
    QMessageBox* question = sheet.uninstallQuestion();
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->text(), QStringLiteral("Odinstalovat Autíčko?"));
    EXPECT_TRUE(question->informativeText().startsWith(QStringLiteral("Bloky Autíčko zmizí")));
    // Clears the requests of the install and the listing, so the counts below belong to the
    // answers to the question.
    f.service.clearRequests();
    buttonOf(*question, QStringLiteral("Zrušit"))->click();
    EXPECT_FALSE(sheet.confirmUninstall());
    // Lets a request that had been queued go out before the count is read; without this a zero
    // would prove little.
    QCoreApplication::processEvents();
    EXPECT_EQ(f.count("/v1/store/auticko"), 0u);

    // The same sheet must be able to ask again after a cancelled question.
    sheet.card("auticko")->button(QStringLiteral("Odinstalovat"))->click();
    buttonOf(*sheet.uninstallQuestion(), QStringLiteral("Odinstalovat"))->click();
    EXPECT_FALSE(sheet.confirmUninstall());
    // Two waits, because the request reaches the service first and installed() changes only once
    // the model has handled the reply.
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.count("/v1/store/auticko") == 1; }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.model->installed().empty(); }, 5000));
}

TEST(StoreSheetTest, TheUninstallQuestionShowsAMarkupTitleAsPlainText) {
    // Left to detect the format itself, a Qt label would take this as rich text, showing bold
    // letters and trying to load the named file as an image.
    const std::string title = "<b>Auto</b><img src=\"/etc/hostname\">";
    ExtensionsFixture f;
    ExtensionPackage package = motorPackage("auticko", "1.0.0");
    package.manifest.title = title;
    installAuticko(f, package);
    StoreSheet sheet(*f.model, QString());
    ASSERT_NO_FATAL_FAILURE(pressUninstall(f, sheet));
    QMessageBox* question = sheet.uninstallQuestion();
    ASSERT_NE(question, nullptr);
    const QString shown = QString::fromStdString(title);
    // The title must come through unchanged; escaping it would show the user the entities instead
    // of the characters.
    EXPECT_EQ(question->text(), QStringLiteral("Odinstalovat ") + shown + QStringLiteral("?"));
    int labels = 0;
    for (const QLabel* label : question->findChildren<QLabel*>()) {
        if (label->text().contains(shown)) {
            ++labels;
            EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
        }
    }
    // The question and its informative text both name the title. The count also keeps the loop
    // from passing when no label matched.
    EXPECT_EQ(labels, 2);
    buttonOf(*question, QStringLiteral("Zrušit"))->click();
}

TEST(StoreSheetTest, TheSwitchWritesTheModel) {
    ExtensionsFixture f;
    StoreSheet sheet(*f.model, QString());
    // Automatic updates are on when the settings hold no value yet, and the switch works without
    // an account.
    EXPECT_TRUE(sheet.autoUpdateSwitch()->isChecked());
    sheet.autoUpdateSwitch()->click();
    // One click must reach the model, the stored setting and the switch itself, so all three are
    // compared.
    EXPECT_FALSE(f.model->autoUpdate());
    EXPECT_FALSE(f.settings.boolValue(Extensions::kAutoUpdateKey));
    EXPECT_FALSE(sheet.autoUpdateSwitch()->isChecked());
}

} // namespace
} // namespace tarvik::test
