/*
 * Checks what the cloud window shows without building any widget: which projects a place and a
 * search text give, in what order, and the Czech texts, colours and stored view choice around
 * them. Helpers build projects whose dates count back from one fixed moment, and the same moment
 * is passed in as the current time, so results do not hang on the real clock. The tests of places,
 * recent use and search fill a Library and compare the ids that come back.
 */
#include "cloud/CloudViewState.h"
#include "cloud/CloudColors.h"
#include "cloud/CloudShownProjects.h"
#include "cloud/CloudTexts.h"
#include "settings/SettingsStore.h"

#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tarvik {
namespace {

using Project = TarvikIDClient::CloudProject;
using namespace std::chrono_literals;

// 08:00 UTC on its day, since 1,800,000,000 seconds are 20,833 whole days and 28,800 seconds.
const auto now = std::chrono::system_clock::time_point(ServiceDate(1'800'000'000s));

// Fractions of a day are cut to whole seconds, and a negative count lies in the future:
// daysAgo(-1) is 86,400 seconds after now.
ServiceDate daysAgo(double days) {
    return std::chrono::floor<std::chrono::seconds>(now) -
           std::chrono::seconds(static_cast<std::int64_t>(days * 86400));
}

// A change date thirty days back keeps the project out of the recent place until a test sets a
// newer one; folder, favourite and opening date stay unset.
Project project(std::string id, std::string name, std::string profile = "Arduino Uno") {
    Project p;
    p.id = std::move(id);
    p.name = std::move(name);
    p.profile = std::move(profile);
    p.updatedAt = daysAgo(30);
    return p;
}

std::vector<std::string> ids(const std::vector<Project>& projects) {
    std::vector<std::string> out;
    for (const auto& p : projects) {
        out.push_back(p.id);
    }
    return out;
}

struct Library {
    std::vector<Project> projects;
    std::vector<Project> trash;
    std::vector<Project> shared;
    std::optional<std::set<std::string>> found;

    std::vector<std::string> shown(std::optional<CloudPlace> place, const QString& search = {}) {
        const CloudLists lists{projects, trash, shared, found};
        CloudSearchIndex index;
        index.update(lists);
        return ids(shownProjects(lists, place, search, now, index));
    }
};

TEST(CloudShownProjectsTest, EachPlaceListsItsProjects) {
    Library library;
    Project school = project("A", "Semafor");
    school.folder = "Škola";
    Project third = project("B", "Křižovatka");
    third.folder = "Škola/3. ročník";
    third.favorite = true;
    Project nursery = project("C", "Mlýn");
    nursery.folder = "Školka";
    nursery.favorite = false;
    Project top = project("D", "Výtah");
    library.projects = {school, third, nursery, top};
    library.trash = {project("T", "Starý")};
    library.shared = {project("S", "Cizí")};

    using Kind = CloudPlace::Kind;
    // A folder also lists its subfolders, so Škola gives A and B, while Školka stays apart. Having
    // no place gives the same list as all projects, without the trash or the shared ones.
    const struct {
        std::optional<CloudPlace> place;
        std::vector<std::string> shown;
    } cases[] = {
        {CloudPlace::of(Kind::all), {"A", "B", "C", "D"}},
        {std::nullopt, {"A", "B", "C", "D"}},
        {CloudPlace::of(Kind::favorites), {"B"}},
        {CloudPlace::of(Kind::trash), {"T"}},
        {CloudPlace::of(Kind::sharedWithMe), {"S"}},
        {CloudPlace::folder("Škola"), {"A", "B"}},
        {CloudPlace::folder("Škola/3. ročník"), {"B"}},
        {CloudPlace::folder("Školka"), {"C"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(library.shown(c.place), c.shown)
            << (c.place ? c.place->title().toStdString() : "no place");
    }
}

// The opening date decides when there is one, the change date only when there is none. O15 was
// changed yesterday but opened 15 days ago, so it drops out; O13 stays although its change is 30
// days old. F, dated a day ahead, comes first, and U2 and U2b with equal dates keep their list
// order.
TEST(CloudShownProjectsTest, RecentKeepsTwoWeeksByOpeningElseChangeNewestFirst) {
    Library library;
    Project opened13 = project("O13", "a");
    opened13.openedAt = daysAgo(13);
    Project opened15ChangedYesterday = project("O15", "b");
    opened15ChangedYesterday.openedAt = daysAgo(15);
    opened15ChangedYesterday.updatedAt = daysAgo(1);
    Project neverOpened = project("U2", "c");
    neverOpened.updatedAt = daysAgo(2);
    Project sameAsNeverOpened = project("U2b", "d");
    sameAsNeverOpened.updatedAt = daysAgo(2);
    Project future = project("F", "e");
    future.updatedAt = daysAgo(-1);
    library.projects = {opened13, opened15ChangedYesterday, neverOpened, sameAsNeverOpened, future};
    EXPECT_EQ(library.shown(CloudPlace::of(CloudPlace::Kind::recent)),
              (std::vector<std::string>{"F", "U2", "U2b", "O13"}));
}

TEST(CloudShownProjectsTest, SearchFoldsCaseAndDiacriticsInNameAndProfileAndAddsServerHits) {
    Library library;
    library.projects = {project("A", "Školní SEMAFOR"), project("B", "Mlýn", "ESP32 Křemík"),
                        project("C", "Výtah"), project("D", "Brána")};
    library.found = std::set<std::string>{"C"};
    // C matches none of these texts by itself and shows as a server hit, in list order and not at
    // the end. A text of blanks, the no-break space included, counts as no search, so all four
    // show.
    const struct {
        QString search;
        std::vector<std::string> shown;
    } cases[] = {
        {"skolni semafor", {"A", "C"}},      {"  ŠKOLNÍ\t", {"A", "C"}}, {"kremik", {"B", "C"}},
        {"\u00a0 \t", {"A", "B", "C", "D"}}, {"brana", {"C", "D"}},      {"zzz", {"C"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(library.shown(CloudPlace::of(CloudPlace::Kind::all), c.search), c.shown)
            << c.search.toStdString();
    }
}

TEST(CloudShownProjectsTest, SearchIndexFollowsRenamesBetweenListings) {
    std::vector<Project> projects{project("A", "Semafor")};
    const std::vector<Project> none;
    const std::optional<std::set<std::string>> found;
    CloudSearchIndex index;
    index.update({projects, none, none, found});
    // The index still holds the old name and update is not called again, so shownProjects has to
    // cope with the changed text; otherwise the new name would find nothing and the old one would
    // still match.
    projects[0].name = "Křižovatka";
    const CloudLists lists{projects, none, none, found};
    EXPECT_EQ(ids(shownProjects(lists, std::nullopt, "krizovatka", now, index)),
              std::vector<std::string>{"A"});
    EXPECT_TRUE(shownProjects(lists, std::nullopt, "semafor", now, index).empty());
}

TEST(CloudShownProjectsTest, SortByRecentUsePrefersOpeningAndIsStable) {
    Project updatedYesterday = project("Y", "a");
    updatedYesterday.updatedAt = daysAgo(1);
    Project openedLastWeekUpdatedToday = project("W", "b");
    openedLastWeekUpdatedToday.openedAt = daysAgo(7);
    openedLastWeekUpdatedToday.updatedAt = daysAgo(0);
    Project sameKey = project("W2", "c");
    sameKey.openedAt = daysAgo(7);
    // W2 and W count as 7 days old by their opening, Y as 1 day by its change. That W was changed
    // today does not help it, and it stays behind its equal W2 as in the input.
    std::vector<Project> list{sameKey, openedLastWeekUpdatedToday, updatedYesterday};
    sortByRecentUse(list);
    EXPECT_EQ(ids(list), (std::vector<std::string>{"Y", "W2", "W"}));
}

TEST(CloudShownProjectsTest, ProjectsWithIDsKeepTheListOrder) {
    const std::vector<Project> list{project("A", "a"), project("B", "b"), project("C", "c")};
    // The order comes from the list, not from the ids asked for, and the unknown X is passed over.
    EXPECT_EQ(ids(projectsWithIDs(list, {"C", "A", "X"})), (std::vector<std::string>{"A", "C"}));
    EXPECT_TRUE(projectsWithIDs(list, {}).empty());
}

TEST(CloudShownProjectsTest, NormalizedFolderPath) {
    // Each level loses the white space around it, the em space included, and empty levels vanish,
    // so slashes and blanks alone give an empty path.
    const struct {
        QString text;
        QString path;
    } cases[] = {
        {" Škola / 3. ročník ", "Škola/3. ročník"},
        {"Škola //3. ročník/", "Škola/3. ročník"},
        {"\tŠkola\u2003/ x", "Škola/x"},
        {" / /  /", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(normalizedFolderPath(c.text), c.path) << c.text.toStdString();
    }
}

TEST(CloudColorsTest, NumbersOneToSevenAreRowsOthersNoColour) {
    EXPECT_EQ(cloudColors()[2].name, "Žlutá");
    EXPECT_EQ(cloudColor(3), cloudColors()[2].color);
    EXPECT_EQ(cloudColor(7), cloudColors()[6].color);
    // Numbers count from one and rows from zero, so 0 is no colour. The last entry is an empty
    // optional.
    for (const std::optional<std::int64_t> none : {std::optional<std::int64_t>{0}, {8}, {-1}, {}}) {
        EXPECT_FALSE(cloudColor(none).has_value());
    }
}

TEST(CloudViewStateTest, GridStartsAsStoredCardsWhenNothingIsStored) {
    QTemporaryDir dir;
    SettingsStore settings(std::filesystem::path(dir.path().toStdString()) / "settings.json");
    CloudViewState first = CloudViewState::initial(settings);
    EXPECT_TRUE(first.grid);
    EXPECT_EQ(first.place, CloudPlace::of(CloudPlace::Kind::all));
    first.setGrid(false, settings);
    EXPECT_FALSE(CloudViewState::initial(settings).grid);
    // A second store on the same path reads the file anew, so the choice must be on disk once
    // setGrid has returned.
    SettingsStore relaunched(settings.path());
    EXPECT_FALSE(CloudViewState::initial(relaunched).grid);
}

TEST(CloudPlaceTest, FolderShowsItsLastLevel) {
    EXPECT_EQ(CloudPlace::folder("Škola/3. ročník").title(), "3. ročník");
    EXPECT_EQ(CloudPlace::folder("Škola/3. ročník").symbol(), "folder");
    EXPECT_NE(CloudPlace::folder("Škola"), CloudPlace::folder("Školka"));
    EXPECT_EQ(CloudPlace::of(CloudPlace::Kind::trash).title(), "Koš");
}

TEST(CloudTextsTest, RelativeDatesInCzechWithNamedDays) {
    const struct {
        std::chrono::seconds before;
        QString text;
    } cases[] = {
        {0s, "nyní"},
        {3h, "před 3 hodinami"},
        {std::chrono::seconds(10 * 60), "před 10 minutami"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(relativeDateText(std::chrono::floor<std::chrono::seconds>(now) - c.before, now),
                  c.text);
    }
    // A day earlier by the calendar is "yesterday", whatever the hour.
    const auto noon = std::chrono::floor<std::chrono::days>(now) + 12h;
    // Noon UTC gives a local date, and the test then takes local noon of that date. Twenty-four
    // hours earlier is the previous calendar day even if a clock change makes it 11:00 or 13:00.
    const QDateTime localNoon = QDateTime(
        QDateTime::fromSecsSinceEpoch(noon.time_since_epoch().count()).date(), QTime(12, 0));
    const auto localNow =
        std::chrono::system_clock::time_point(std::chrono::seconds(localNoon.toSecsSinceEpoch()));
    EXPECT_EQ(relativeDateText(ServiceDate(std::chrono::seconds(localNoon.toSecsSinceEpoch())) -
                                   std::chrono::hours(24),
                               localNow),
              "včera");
}

TEST(CloudTextsTest, FooterLinesAndByteCounts) {
    TarvikIDClient::CloudQuota quota;
    quota.projects = 12;
    quota.trashDays = 30;
    EXPECT_EQ(quotaCountText(quota), "Projekty v cloudu: 12 · neomezeně (10 000+ projektů)");
    EXPECT_EQ(quotaKeepText(quota), "Projekty zůstávají v cloudu, dokud je nesmažeš.");
    EXPECT_EQ(trashKeepText(quota), "Koš se vysypává po 30 dnech.");
    // Czech whatever the system speaks.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // The English default would write a point, so the comma shows that the text brings its own
    // locale; 2048 bytes are exactly 2 times 1024.
    EXPECT_EQ(byteCountText(2048), "2,0 kB");
    QLocale::setDefault(QLocale::c());
}

} // namespace
} // namespace tarvik
