#include "shell/StartOptions.h"

#include "app/ShellTestSupport.h"

#include "settings/SettingsStore.h"
#include "shell/EditorState.h"
#include "shell/PageList.h"
#include "shell/QvnDocument.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace tarvik {
namespace {

// Counts the calls instead of starting anything, so a test can tell an action that ran twice from
// one that ran once.
class RecordingServices : public StartServices {
public:
    void startSimulation() override { ++simulationStarts; }
    void autoStartScada() override { ++scadaChecks; }
    void openPanelWindow() override { ++panels; }
    void startLanServer(const std::optional<QString>& pin) override {
        ++lanServers;
        lanPin = pin;
    }

    int simulationStarts = 0;
    int scadaChecks = 0;
    int panels = 0;
    int lanServers = 0;
    std::optional<QString> lanPin;
};

// `context` is declared last and so destroyed first, which ends pending delayed actions while the
// services and state they use still exist.
struct Started {
    std::unique_ptr<QvnDocument> document;
    std::unique_ptr<EditorState> state = std::make_unique<EditorState>();
    RecordingServices services;
    QObject context;
};

/// Applies the options of a launch with these arguments to a fresh window state.
void start(Started& started, const std::vector<std::string>& arguments) {
    // The folder lasts only for this call, which is enough because the options are read and
    // applied before it returns.
    QTemporaryDir dir;
    SettingsStore settings(dir.filePath("settings.json").toStdString());
    // The program name takes the first place, as in argv, ahead of the arguments under test.
    std::vector<std::string> all = {"tarvik"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    settings.setLaunchArguments(LaunchArguments::parse(all));
    started.document.reset(QvnDocument::open(test::dataFile("shell/semafor.qvn")));
    QvnProject& project = started.document->project();
    StartOptions::read(settings).apply(*started.state, project, listedPages(project, false),
                                       started.services, &started.context);
}

TEST(StartOptionsTest, WithoutOptionsOnlyTheFirstListedPageIsShown) {
    Started started;
    start(started, {});
    EXPECT_EQ(started.state->page(), QString::fromUtf8("Řízení"));
    EXPECT_EQ(started.state->zoom(), 1.0);
    EXPECT_FALSE(started.state->showBoard());
    EXPECT_FALSE(started.state->showGraph());
    EXPECT_FALSE(started.state->explainBlock());
    EXPECT_EQ(started.services.simulationStarts, 0);
    EXPECT_EQ(started.services.scadaChecks, 1) << "the runner always decides for itself";

    // A page already shown stays; a project without listed pages leaves it empty.
    EditorState shown;
    shown.setPage("Jiný");
    RecordingServices services;
    // Default options contain no delayed action, so no context object is needed here.
    StartOptions().apply(shown, started.document->project(), {"A"}, services, nullptr);
    EXPECT_EQ(shown.page(), "Jiný");
    EditorState empty;
    StartOptions().apply(empty, started.document->project(), {}, services, nullptr);
    EXPECT_EQ(empty.page(), "");
}

TEST(StartOptionsTest, EachOptionSetsItsPartOfTheState) {
    struct Case {
        std::vector<std::string> arguments;
        double zoom;
        bool board;
        bool orvane;
        bool check;
        int simulationStarts;
    };
    // Zoom is held between 0.25 and 4: "10" gives 4.0 and "0.1" gives 0.25. Zero, negative and
    // non-numeric values are not clamped but ignored, which leaves the default of 1.0.
    const Case cases[] = {
        {{"-TarvikZoom", "2"}, 2.0, false, false, false, 0},
        {{"-TarvikZoom", "10"}, 4.0, false, false, false, 0},
        {{"-TarvikZoom", "0.1"}, 0.25, false, false, false, 0},
        {{"-TarvikZoom", "0"}, 1.0, false, false, false, 0},
        {{"-TarvikZoom", "-2"}, 1.0, false, false, false, 0},
        {{"-TarvikZoom", "nan"}, 1.0, false, false, false, 0},
        {{"-TarvikShowBoard", "YES", "-TarvikCheck", "1"}, 1.0, true, false, true, 0},
        {{"-TarvikShowOrvane", "true", "-TarvikShowBoard", "NO"}, 1.0, false, true, false, 0},
        {{"-TarvikAutoRun", "YES"}, 1.0, false, false, false, 1},
    };
    for (const Case& c : cases) {
        // Names the failing case in the output. It reads two arguments, so a new case needs at
        // least that many.
        SCOPED_TRACE(c.arguments.front() + " " + c.arguments[1]);
        Started started;
        start(started, c.arguments);
        EXPECT_EQ(started.state->zoom(), c.zoom);
        EXPECT_EQ(started.state->showBoard(), c.board);
        EXPECT_EQ(started.state->showOrvane(), c.orvane);
        EXPECT_EQ(started.state->showCheck(), c.check);
        EXPECT_EQ(started.services.simulationStarts, c.simulationStarts);
    }
}

TEST(StartOptionsTest, ExplainShowsTheFirstBlockOfThatNameOnItsPage) {
    Started started;
    start(started, {"-TarvikExplain", "Časovač"});
    // Explaining a block also moves to its page, here a macro page instead of the first listed
    // one. An unknown name leaves the usual first page.
    EXPECT_EQ(started.state->page(), QString::fromUtf8("*Blikač"));
    ASSERT_TRUE(started.state->explainBlock());
    EXPECT_EQ(started.state->explainBlock()->id, 7);

    Started unknown;
    start(unknown, {"-TarvikExplain", "Nikdo"});
    EXPECT_EQ(unknown.state->page(), QString::fromUtf8("Řízení"));
    EXPECT_FALSE(unknown.state->explainBlock());
}

// An option given with an empty value is not the same as a missing one: the graph opens and one
// request is counted, although the preset name is empty.
TEST(StartOptionsTest, AnEmptyGraphPresetStillOpensTheGraphAndAsksForIt) {
    Started started;
    start(started, {"-TarvikGraphPreset", ""});
    EXPECT_TRUE(started.state->showGraph());
    EXPECT_EQ(started.state->graphPresetName(), QString());
    EXPECT_EQ(started.state->graphPresetRequest(), 1);
}

TEST(StartOptionsTest, DelayedActionsRunLaterAndNeverAfterTheirWindowIsGone) {
    Started started;
    start(started, {"-TarvikAutoRun", "YES", "-TarvikAutoRunAfter", "0.05", "-TarvikOrvaneLan",
                    "YES", "-TarvikOrvanePin", "2468", "-TarvikOpenPanel", "YES"});
    // The automatic run starts the simulation at once, and the delayed run starts it a second
    // time, hence the wait for 2 below.
    EXPECT_EQ(started.services.simulationStarts, 1);
    // The LAN server starts only once the event loop runs, so nothing is counted directly after
    // applying.
    EXPECT_EQ(started.services.lanServers, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return started.services.simulationStarts == 2; }, 60000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return started.services.lanServers == 1; }, 60000));
    EXPECT_EQ(started.services.lanPin, "2468");
    EXPECT_EQ(started.services.panels, 1);

    // The window closes before the delay is over: its timer goes with it.
    RecordingServices survivor;
    {
        EditorState state;
        // Declared after `state`, so it is destroyed before it and its timers never see a dead
        // state.
        QObject window;
        StartOptions options;
        options.autoRunAfter = 0.05;
        options.apply(state, started.document->project(), {}, survivor, &window);
    }
    // The event loop has to run past the delay; without this wait the zero below would prove
    // nothing.
    QTest::qWait(150);
    EXPECT_EQ(survivor.simulationStarts, 0);
}

TEST(StartOptionsTest, LanLineCarriesThePort) {
    EXPECT_EQ(StartOptions::lanPortLine(8080), "ORVANE-LAN 8080\n");
    // Port 0 is printed like any other number.
    EXPECT_EQ(StartOptions::lanPortLine(0), "ORVANE-LAN 0\n");
}

} // namespace
} // namespace tarvik
