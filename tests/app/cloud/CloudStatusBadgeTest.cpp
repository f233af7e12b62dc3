#include "cloud/CloudStatusBadge.h"
#include "CloudTestSupport.h"

#include <QSignalSpy>
#include <QToolButton>

#include <gtest/gtest.h>

namespace tarvik {
namespace {

using State = CloudLibrary::SyncState;

TEST(CloudStatusBadgeTest, LabelPerState) {
    EXPECT_EQ(CloudStatusBadge::label(State::of(State::Kind::synced)).text,
              "Uloženo v Tarvik Cloudu");
    EXPECT_EQ(CloudStatusBadge::label(State::of(State::Kind::pending)),
              CloudStatusBadge::label(State::of(State::Kind::uploading)));
    EXPECT_EQ(CloudStatusBadge::label(State::of(State::Kind::pending)).text,
              "Odesílám do Tarvik Cloudu");
    EXPECT_EQ(CloudStatusBadge::label(State::of(State::Kind::offline)).tooltip,
              "Offline – změny se uloží na počítači a odešlou se po připojení");
    const auto problem = CloudStatusBadge::label(State::problem("Projekt je v koši."));
    EXPECT_EQ(problem.text, "Problém se synchronizací");
    EXPECT_EQ(problem.tooltip, "Projekt je v koši.");
}

TEST(CloudStatusBadgeTest, ShownOnlyForALocalCopyAndFollowingItsState) {
    test::CloudFixture f;
    CloudStatusBadge badge(*f.library);
    badge.show();
    EXPECT_FALSE(badge.button()->isVisible());
    badge.setPath(QString("/tmp/Semafor.jzt"));
    EXPECT_FALSE(badge.button()->isVisible());

    const std::string id = "0A000000-0000-4000-8000-000000000001";
    const QString copy =
        QString::fromStdString((CloudLibrary::cloudFolder() / id / "Semafor.jzt").string());
    badge.setPath(copy);
    EXPECT_TRUE(badge.button()->isVisible());
    EXPECT_EQ(badge.button()->text(), "Uloženo v Tarvik Cloudu");
    f.library->setState(id, State::problem("Nejde odeslat."));
    EXPECT_EQ(badge.button()->text(), "Problém se synchronizací");
    EXPECT_EQ(badge.button()->toolTip(), "Nejde odeslat.");

    QSignalSpy requested(&badge, &CloudStatusBadge::cloudWindowRequested);
    badge.button()->click();
    EXPECT_EQ(requested.count(), 1);
}

} // namespace
} // namespace tarvik
