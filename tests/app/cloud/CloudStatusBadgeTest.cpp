/*
 * Checks when the badge is shown, what it says for a sync state and when its progress bar appears.
 * Two inputs meet in the badge: setPath tells which project the document belongs to, if any, and
 * the library supplies that project's state and transfer progress. The first two tests set path
 * and states directly; the last one runs real transfers, with the library's clock moved by hand.
 */
#include "cloud/CloudStatusBadge.h"

#include "CloudTestSupport.h"


#include <QProgressBar>
#include <QSignalSpy>
#include <QToolButton>

#include <gtest/gtest.h>

namespace tarvik {
namespace {

using Kind = CloudLibrary::SyncState::Kind;
using State = CloudLibrary::SyncState;

// The badge is built on the library of the base, which is destroyed after it.
struct BadgeFixture : test::CloudFixture {
    CloudStatusBadge badge{*library};
    const std::string id = "0F8C6A52-3E0B-4A57-9C63-2D0E5B9C1A47";

    // No file is written at this path: the badge judges by the path alone.
    QString copyPath() const {
        return QString::fromStdString((CloudLibrary::cloudFolder() / id / "Semafor.jzt").string());
    }
};

TEST(CloudStatusBadgeTest, EachStateShowsItsSymbolTextAndTooltip) {
    BadgeFixture f;
    f.badge.setPath(f.copyPath());
    const QString sending = QString::fromUtf8("Odesílám do Tarvik Cloudu");
    const struct Case {
        std::optional<State> state;
        const char* symbol;
        QString text;
        QString toolTip;
    } cases[] = {
        // A local copy without a state of its own counts as synced.
        {std::nullopt, "checkmark.icloud", QString::fromUtf8("Uloženo v Tarvik Cloudu"),
         QString::fromUtf8("Uloženo v Tarvik Cloudu")},
        {State::of(Kind::pending), "arrow.triangle.2.circlepath.icloud", sending,
         QString::fromUtf8("Odesílám změny do Tarvik Cloudu")},
        {State::of(Kind::uploading), "arrow.triangle.2.circlepath.icloud", sending,
         QString::fromUtf8("Odesílám změny do Tarvik Cloudu")},
        {State::of(Kind::offline), "icloud.slash",
         QString::fromUtf8("Offline – odešle se po připojení"),
         QString::fromUtf8("Offline – změny se uloží na počítači a odešlou se po připojení")},
        {State::problem(QString::fromUtf8("Projekt je v koši.")), "exclamationmark.icloud",
         QString::fromUtf8("Problém se synchronizací"), QString::fromUtf8("Projekt je v koši.")},
    };
    for (const Case& c : cases) {
        std::map<CloudLibrary::ProjectID, State> states;
        // Without a state the map stays empty, so the badge itself has to fall back to the synced
        // text.
        if (c.state) {
            states[f.id] = *c.state;
        }
        // The badge follows the library's states as they change.
        f.library->setStates(states);
        EXPECT_TRUE(f.badge.isVisible()) << c.symbol;
        EXPECT_EQ(f.badge.button()->text(), c.text) << c.symbol;
        EXPECT_EQ(f.badge.button()->toolTip(), c.toolTip) << c.symbol;
        // A default state stands in for a missing one and must lead to the same symbol.
        EXPECT_EQ(CloudStatusBadge::label(c.state.value_or(State{})).symbol, c.symbol);
        // A symbol name that has no picture would give a null icon.
        EXPECT_FALSE(f.badge.button()->icon().isNull()) << c.symbol;
    }
}

TEST(CloudStatusBadgeTest, OnlyALocalCopyOfACloudProjectHasABadgeAndAClickOpensTheWindow) {
    BadgeFixture f;
    f.library->setStates({{f.id, State::of(Kind::offline)}});
    const QString folder = QString::fromStdString(CloudLibrary::cloudFolder().string());
    // The path must lie in a project's own folder directly under the cloud folder. "Projekty" lies
    // there but is no project ID. The path with ".." begins with the cloud folder's text yet leads
    // out of it, so comparing the beginning of the text would not be enough.
    const struct Case {
        std::optional<QString> path;
        bool shown;
    } cases[] = {
        {std::nullopt, false},
        {QString::fromUtf8("/home/zak/Dokumenty/Semafor.jzt"), false},
        {folder + "/Projekty/Semafor.jzt", false},
        {folder + "/../" + QString::fromStdString(f.id) + "/Semafor.jzt", false},
        {f.copyPath(), true},
    };
    for (const Case& c : cases) {
        f.badge.setPath(c.path);
        EXPECT_EQ(f.badge.isVisible(), c.shown) << c.path.value_or("none").toStdString();
    }

    QSignalSpy requested(&f.badge, &CloudStatusBadge::cloudWindowRequested);
    f.badge.button()->click();
    EXPECT_EQ(requested.count(), 1);
}

TEST(CloudStatusBadgeTest, OnlyATransferLongerThanASecondShowsItsFractionBesideTheText) {
    test::CloudFixture f;
    f.signIn();
    const auto project = f.createElsewhere("Semafor", "v1");
    f.copyLocally(project, "v1");
    CloudStatusBadge badge(*f.library);
    badge.setPath(f.localFile(project.id));
    const QString text = badge.button()->text();
    const std::string large(2'000'000, 'x');
    // isHidden asks about the bar itself, so the result does not depend on whether the badge is on
    // screen.
    const auto barShown = [&] { return !badge.progressBar()->isHidden(); };
    // By the end of the flush a bar shown during the upload would be gone again, so it is looked
    // for at every progress signal.
    bool everShown = false;
    QObject::connect(f.library.get(), &CloudLibrary::progressChanged,
                     [&] { everShown = everShown || barShown(); });

    // However long the upload takes, the library's clock has not moved on: no bar.
    test::writeFile(f.localPath(project.id), large);
    f.flush();
    EXPECT_FALSE(everShown);

    // A download the service holds after its first bytes shows its bar once it has run for
    // the delay by the library's clock, and loses it when it ends.
    f.saveElsewhere(project.id, large + "y");
    // The content has 2,000,001 bytes, so a hold after 100,000 leaves the fraction near 0.05:
    // above zero and far from done.
    f.service.holdAnswers({"GET", test::TarvikIDTestService::anyProject}, 100'000);
    bool synced = false;
    f.library->sync([&] { synced = true; });
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const auto& progress = f.library->progress();
            return progress.contains(project.id) && progress.at(project.id) > 0;
        },
        60'000));
    EXPECT_FALSE(barShown());
    // No further bytes arrive at this point. Moving the clock has to bring the bar by itself, or a
    // stalled transfer would never show one.
    f.steps->advance(CloudTransferDelay::delay);
    ASSERT_TRUE(barShown());
    EXPECT_GT(badge.progressBar()->value(), 0);
    EXPECT_LE(badge.progressBar()->value(), badge.progressBar()->maximum());
    EXPECT_EQ(badge.button()->text(), text);
    f.service.releaseHeld();
    ASSERT_TRUE(QTest::qWaitFor([&] { return synced; }, 60'000));
    EXPECT_FALSE(barShown());
    // Compared inside EXPECT_TRUE so that a failure does not print two megabytes of text.
    EXPECT_TRUE(test::readFile(f.localPath(project.id)) == large + "y");
}

} // namespace
} // namespace tarvik
