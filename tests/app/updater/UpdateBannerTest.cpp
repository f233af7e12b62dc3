/*
 * Checks that the update banner follows the state of a real Updater: it stays hidden until a
 * release is offered, then shows title, notes, progress or failure text as the phase asks, and
 * hides again on a postponement. The alerts are recorded and the download is held by the fixture,
 * so a phase lasts until the test answers the question or releases the work. Parts of the banner
 * are found by object name. The last test covers a QMainWindow, where the banner sits in a dock
 * instead of a layout.
 */
#include "updater/UpdateBanner.h"
#include "app/updater/UpdaterFakes.h"

#include <QDockWidget>
#include <QLabel>
#include <QMainWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace tarvik {
namespace {

using test::UpdaterFixture;

/// A window with a column of content and the banner on top, shown offscreen.
struct BannerFixture : UpdaterFixture {
    BannerFixture() {
        // The column has content before attach() runs, which lets the first test tell that the
        // banner is put ahead of it, as item 0.
        auto* column = new QVBoxLayout(&window);
        column->addWidget(new QLabel(QStringLiteral("obsah")));
        banner = UpdateBanner::attach(window, updater);
        window.resize(700, 200);
        // A child's isVisible() is true only while its ancestors are shown, so without this every
        // visibility check would read false.
        window.show();
    }

    template <class T> T* part(const char* name) const {
        // findChild matches both name and type and returns null otherwise; callers use the result
        // directly, so names and types here must agree with the banner's.
        return banner->findChild<T*>(QString::fromLatin1(name));
    }
    bool shows(const char* name) const { return part<QWidget>(name)->isVisible(); }

    // The window is destroyed before the base fixture's updater, so the banner inside it never
    // outlives the updater it watches.
    QWidget window;
    UpdateBanner* banner = nullptr;
};

TEST(UpdateBannerTest, ShowsWhatEachPhaseNeeds) {
    struct Expected {
        const char* phase;
        bool detail;
        // Busy swaps the two buttons for the progress bar and the status text; the status is
        // compared only then.
        bool busy;
        QString status;
    };
    BannerFixture fixture;
    EXPECT_FALSE(fixture.banner->isVisible());
    EXPECT_EQ(fixture.window.layout()->itemAt(0)->widget(), fixture.banner);

    fixture.updater.offer(UpdaterFixture::release("0.2", "Rychlejší simulace"));
    const auto check = [&](const Expected& e) {
        EXPECT_TRUE(fixture.banner->isVisible()) << e.phase;
        EXPECT_EQ(fixture.part<QLabel>("updateTitle")->text(),
                  QStringLiteral("Je dostupný Tarvik 0.2"))
            << e.phase;
        EXPECT_EQ(fixture.shows("updateDetail"), e.detail) << e.phase;
        EXPECT_EQ(fixture.shows("updateProgress"), e.busy) << e.phase;
        EXPECT_EQ(fixture.shows("updateStatus"), e.busy) << e.phase;
        EXPECT_EQ(fixture.shows("updateNow"), !e.busy) << e.phase;
        EXPECT_EQ(fixture.shows("updateLater"), !e.busy) << e.phase;
        if (e.busy) {
            EXPECT_EQ(fixture.part<QLabel>("updateStatus")->text(), e.status) << e.phase;
        }
    };
    check({"idle", true, false, {}});
    EXPECT_EQ(fixture.part<QLabel>("updateDetail")->text(), QStringLiteral("Rychlejší simulace"));

    // The yes starts the download, which the fixture holds, so the phase cannot move on while it
    // is being checked.
    fixture.alerts->answer(true);
    check({"downloading", true, true, QStringLiteral("Stahuju…")});

    // Set while the download is still held, so the install step cannot run before its failure is
    // in place.
    fixture.work.installOutcome = [] {
        throw UpdateError("Novou verzi se nepodařilo zkopírovat.");
    };
    fixture.work.release();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return fixture.updater.phase().kind == Updater::Phase::Kind::failed; }, 60'000));
    check({"failed", true, false, {}});
    const QLabel* detail = fixture.part<QLabel>("updateDetail");
    EXPECT_EQ(detail->text(), QStringLiteral("Novou verzi se nepodařilo zkopírovat."));
    EXPECT_TRUE(detail->wordWrap());
    // A long failure message may wrap, but the label never grows past two lines of its own font.
    EXPECT_LE(detail->maximumHeight(), 2 * detail->fontMetrics().lineSpacing());
    EXPECT_TRUE(detail->styleSheet().contains(QStringLiteral("color")));

    // "Aktualizovat" starts again, now until the quit.
    fixture.work.installOutcome = [] {};
    // The steps stay released after the first run, so this second download does not wait and runs
    // on to the quit.
    QTest::mouseClick(fixture.part<QPushButton>("updateNow"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return fixture.work.quits == 1; }, 60'000));
    check({"installing", true, true, QStringLiteral("Instaluju…")});
}

TEST(UpdateBannerTest, WithoutNotesOnlyTheTitleAndLaterHidesIt) {
    BannerFixture fixture;
    fixture.updater.offer(UpdaterFixture::release("0.2"));
    fixture.alerts->answer(false);
    EXPECT_FALSE(fixture.banner->isVisible());
    // Presenting the question ends the postponement, and that brings the banner back.
    fixture.updater.presentAlert();
    EXPECT_TRUE(fixture.banner->isVisible());
    EXPECT_FALSE(fixture.shows("updateDetail"));
    QTest::mouseClick(fixture.part<QPushButton>("updateLater"), Qt::LeftButton);
    EXPECT_TRUE(fixture.updater.postponed());
    EXPECT_FALSE(fixture.banner->isVisible());
    fixture.updater.offer(std::nullopt);
    EXPECT_FALSE(fixture.banner->isVisible());
}

TEST(UpdateBannerTest, AMainWindowKeepsItsCentralWidgetBelowTheBanner) {
    UpdaterFixture fixture;
    QMainWindow window;
    auto* central = new QLabel(QStringLiteral("obsah"));
    window.setCentralWidget(central);
    UpdateBanner* banner = UpdateBanner::attach(window, fixture.updater);
    window.resize(700, 300);
    window.show();
    auto* dock = window.findChild<QDockWidget*>(QStringLiteral("updateBannerDock"));
    ASSERT_NE(dock, nullptr);
    EXPECT_FALSE(dock->isVisible());
    fixture.updater.offer(UpdaterFixture::release("0.2"));
    // The dock may follow the offer only once the event loop runs, hence the wait instead of a
    // direct check.
    ASSERT_TRUE(QTest::qWaitFor([&] { return dock->isVisible(); }, 60'000));
    EXPECT_EQ(window.centralWidget(), central);
    // The main window lays out its parts later, so the geometry is polled until the content starts
    // at or below the dock's last row.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return central->geometry().top() >= dock->geometry().bottom(); }, 60'000));
    EXPECT_TRUE(banner->isVisible());
}

} // namespace
} // namespace tarvik
