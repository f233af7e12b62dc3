/*
 * Checks how the light, dark and system appearances are stored, applied to the application,
 * toggled and picked from a menu. The tests call the static functions of Appearance, which change
 * the palette of the one running QApplication, so the fixture puts the light appearance back after
 * each test. Choices go through a SettingsStore on a file in a temporary directory, under the key
 * "appearance". The last tests turn to drawing: they render the toolbar symbols into an image and
 * measure how far they stand out from the button colour.
 */
#include "shell/Appearance.h"

#include "settings/SettingsStore.h"
#include "shell/SymbolIcon.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QStyle>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace tarvik {
namespace {

// The sign is dropped so that dark text on a light button and light text on a dark one are
// measured alike. Colours of different hue but equal gray value have distance 0.
int grayDistance(const QColor& a, const QColor& b) {
    return std::abs(qGray(a.rgb()) - qGray(b.rgb()));
}

// How far a symbol drawn on the toolbar's button colour stands out from it, summed over its
// pixels.
long standsOut(const QIcon& icon, QIcon::Mode mode, const QPalette& palette) {
    // The same colour fills the image and serves as the reference, so a pixel the symbol leaves
    // transparent adds 0 to the sum.
    const QColor background = palette.color(QPalette::Active, QPalette::Button);
    QImage drawn(24, 24, QImage::Format_ARGB32_Premultiplied);
    drawn.fill(background);
    QPainter painter(&drawn);
    // A device pixel ratio of 1.0 keeps the pixmap at 24 image pixels a side on a scaled screen
    // too, so that sums for different modes stay comparable.
    painter.drawPixmap(0, 0, icon.pixmap(QSize(24, 24), 1.0, mode));
    painter.end();
    long sum = 0;
    for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x) {
            sum += grayDistance(drawn.pixelColor(x, y), background);
        }
    }
    return sum;
}

class AppearanceTest : public ::testing::Test {
protected:
    // The palette outlives the fixture because it belongs to the application. Without this a test
    // that ends in dark would hand its palette to the next one.
    void TearDown() override { Appearance::apply(AppAppearance::light); }

    // Gives the text of the first checked action, or an empty string when none is checked, which
    // the picker test uses to see that nothing is chosen.
    QString checkedItem(QMenu& menu) {
        for (QAction* action : menu.actions()) {
            if (action->isChecked()) {
                return action->text();
            }
        }
        return {};
    }

    // Must be declared before settings: members are initialised in this order, and the path of the
    // settings file is taken from the directory.
    QTemporaryDir dir;
    SettingsStore settings{dir.filePath("settings.json").toStdString()};
};

TEST_F(AppearanceTest, RawValuesLabelsAndTheStoredChoice) {
    ASSERT_EQ(Appearance::all().size(), 3u);
    EXPECT_EQ(Appearance::label(Appearance::all()[0]), QString::fromUtf8("Podle systému"));
    EXPECT_EQ(Appearance::label(AppAppearance::light), QString::fromUtf8("Světlý"));
    EXPECT_EQ(Appearance::label(AppAppearance::dark), QString::fromUtf8("Tmavý"));

    struct Case {
        std::optional<SettingValue> stored;
        AppAppearance appearance;
    };
    // The cases share one store and run in order. The one with nothing stored has to be first,
    // because the loop only sets values and never removes one. "Dark" with a capital and the
    // Boolean both end as system.
    const Case cases[] = {
        {std::nullopt, AppAppearance::system},
        {std::string("light"), AppAppearance::light},
        {std::string("dark"), AppAppearance::dark},
        {std::string("system"), AppAppearance::system},
        {std::string("Dark"), AppAppearance::system},
        {true, AppAppearance::system},
    };
    for (const Case& c : cases) {
        if (c.stored) {
            // The result of set tests false when the value was stored, hence ASSERT_FALSE around a
            // call that is meant to succeed.
            ASSERT_FALSE(settings.set("appearance", *c.stored));
        }
        EXPECT_EQ(Appearance::stored(settings), c.appearance);
        EXPECT_EQ(Appearance::fromRawValue(Appearance::rawValue(c.appearance)), c.appearance);
    }
    // An unknown text gives no value here, while stored() turns the same text into system, as the
    // "Dark" case above shows.
    EXPECT_EQ(Appearance::fromRawValue("Dark"), std::nullopt);
}

TEST_F(AppearanceTest, ApplyingSetsTheWholeApplicationsPalette) {
    Appearance::apply(AppAppearance::dark);
    EXPECT_TRUE(Appearance::effectiveIsDark());
    EXPECT_EQ(QApplication::style()->name().toLower(), "fusion");
    // Label and symbol name the mode a click would lead to, not the one in force: in dark they
    // offer light and the sun.
    EXPECT_EQ(Appearance::toggleLabel(), QString::fromUtf8("Světlý režim"));
    EXPECT_EQ(Appearance::toggleSymbol(), "sun.max");

    Appearance::apply(AppAppearance::light);
    EXPECT_FALSE(Appearance::effectiveIsDark());
    EXPECT_EQ(Appearance::toggleLabel(), QString::fromUtf8("Tmavý režim"));
    EXPECT_EQ(Appearance::toggleSymbol(), "moon");

    Appearance::apply(AppAppearance::system);
    // The system's preference may be unknown, an empty optional. Light is then expected, and the
    // test holds whatever the machine is set to.
    EXPECT_EQ(Appearance::effectiveIsDark(), Appearance::systemPrefersDark().value_or(false));
}

TEST_F(AppearanceTest, TheToggleFlipsWhatIsDrawnAndNeverStoresSystem) {
    Appearance::apply(AppAppearance::light);
    // Starts from the appearance that is drawn and does both steps at once: it stores the opposite
    // choice and applies it, so setting and palette are checked after each call.
    Appearance::toggle(settings);
    EXPECT_EQ(settings.stringValue("appearance"), "dark");
    EXPECT_TRUE(Appearance::effectiveIsDark());
    Appearance::toggle(settings);
    EXPECT_EQ(settings.stringValue("appearance"), "light");
    EXPECT_FALSE(Appearance::effectiveIsDark());
}

TEST_F(AppearanceTest, ThePickerShowsAndStoresTheChoice) {
    // The menu has no parent that would delete it, so the unique_ptr owns it. As a local it is
    // gone before the fixture's settings are.
    std::unique_ptr<QMenu> menu(Appearance::createMenu(settings, nullptr));
    EXPECT_EQ(menu->title(), "Vzhled");
    ASSERT_EQ(menu->actions().size(), 3);
    EXPECT_EQ(checkedItem(*menu), QString::fromUtf8("Podle systému")) << "nothing stored";

    // The items stand in the order system, light, dark, so index 2 is dark and index 0 is system.
    menu->actions()[2]->trigger();
    EXPECT_EQ(settings.stringValue("appearance"), "dark");
    EXPECT_TRUE(Appearance::effectiveIsDark());
    EXPECT_EQ(checkedItem(*menu), QString::fromUtf8("Tmavý"));

    menu->actions()[0]->trigger();
    EXPECT_EQ(settings.stringValue("appearance"), "system");
    EXPECT_EQ(Appearance::effectiveIsDark(), Appearance::systemPrefersDark().value_or(false));

    // Triggering the chosen item again keeps it chosen.
    menu->actions()[0]->trigger();
    EXPECT_EQ(checkedItem(*menu), QString::fromUtf8("Podle systému"));

    // Writes past the menu, which still has its old check mark. Emitting aboutToShow by hand
    // stands for opening the menu and makes it read the setting again.
    ASSERT_FALSE(settings.set("appearance", std::string("sepia")));
    emit menu->aboutToShow();
    EXPECT_EQ(checkedItem(*menu), QString()) << "a text that is no choice checks nothing";
}

TEST_F(AppearanceTest, DisabledItemsAreDrawnDimmerThanEnabledOnesInBothPalettes) {
    for (const AppAppearance appearance : {AppAppearance::light, AppAppearance::dark}) {
        Appearance::apply(appearance);
        // Has to be read after apply, since it is a copy of the palette in force at that moment.
        const QPalette palette = QApplication::palette();
        const QColor button = palette.color(QPalette::Active, QPalette::Button);
        for (const QPalette::ColorRole role :
             {QPalette::ButtonText, QPalette::WindowText, QPalette::Text}) {
            EXPECT_LT(grayDistance(palette.color(QPalette::Disabled, role), button),
                      grayDistance(palette.color(QPalette::Active, role), button))
                << Appearance::rawValue(appearance).toStdString() << " role " << role;
        }
        // The toolbar's symbols: pause and stop are disabled while nothing runs.
        for (const char* name : {"pause.fill", "stop.fill", "play.fill"}) {
            const QIcon icon = symbolIcon(name);
            // Whole-number form of "less than 0.6 times": with 1000 for the enabled symbol, 599
            // passes (5990 < 6000) and 600 does not. An enabled symbol that drew nothing fails as
            // well, since 0 is not less than 0.
            EXPECT_LT(standsOut(icon, QIcon::Disabled, palette) * 10,
                      standsOut(icon, QIcon::Normal, palette) * 6)
                << Appearance::rawValue(appearance).toStdString() << " " << name;
        }
    }
}

TEST_F(AppearanceTest, TheToggleSymbolsHaveIcons) {
    for (const char* name : {"sun.max", "moon"}) {
        const QIcon icon = symbolIcon(name);
        EXPECT_FALSE(icon.isNull()) << name;
        // An icon that is not null can still have nothing to draw at a given size, so the pixmap
        // is asked for too.
        EXPECT_FALSE(icon.pixmap(16, 16).isNull()) << name;
    }
    EXPECT_TRUE(symbolIcon("missing").isNull());
}

} // namespace
} // namespace tarvik
