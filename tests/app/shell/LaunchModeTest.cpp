/*
 * Tests how the command line chooses what the program does: open normally, or run one task without
 * a window and exit. LaunchMode::parse turns the arguments into a kind, its operands and a number
 * of ticks, and runHeadless carries out such a mode with two output streams and returns the exit
 * code. The codes checked here are 0 for success, 1 for a task that failed and 2 for a flag
 * without its operands. The streams are passed in, so the tests can read the messages as text.
 */
#include "shell/LaunchMode.h"

#include "settings/SettingsStore.h"
#include "window/AppStartup.h"

#include <gtest/gtest.h>

#include <sstream>

namespace tarvik {
namespace {

using Kind = LaunchMode::Kind;

TEST(LaunchModeTest, ArgumentsChooseOneModeInTheirFixedOrder) {
    struct Case {
        std::vector<std::string> arguments;
        Kind kind;
        std::vector<std::string> modeArguments;
        long long ticks;
    };
    // The place on the command line does not decide between two flags: printing the appearance
    // wins over the board render before it, and the logo render over the scope. Ticks are 5 unless
    // the page render has a readable number as its third operand. "+12" gives 12 and "-3" is
    // raised to 0, while "abc" and a number too large to hold leave 5.
    const Case cases[] = {
        {{"tarvik"}, Kind::normal, {}, 5},
        {{"tarvik", "a.jzt"}, Kind::normal, {}, 5},
        {{"tarvik", "-TarvikRenderBoard", "p", "o", "-TarvikPrintAppearance"},
         Kind::printAppearance,
         {},
         5},
        {{"tarvik", "-TarvikRenderPNG", "p", "o"}, Kind::renderPage, {"p", "o"}, 5},
        {{"tarvik", "-TarvikRenderPNG", "p", "o", "abc"}, Kind::renderPage, {"p", "o"}, 5},
        {{"tarvik", "-TarvikRenderPNG", "p", "o", "+12"}, Kind::renderPage, {"p", "o"}, 12},
        {{"tarvik", "-TarvikRenderPNG", "p", "o", "-3"}, Kind::renderPage, {"p", "o"}, 0},
        {{"tarvik", "-TarvikRenderPNG", "p", "o", "99999999999999999999"},
         Kind::renderPage,
         {"p", "o"},
         5},
        // One path only: the page render is skipped and the later checks run.
        {{"tarvik", "-TarvikRenderBoard", "b", "c", "-TarvikRenderPNG", "p"},
         Kind::renderBoard,
         {"b", "c"},
         5},
        {{"tarvik", "-TarvikRenderPNG", "p"}, Kind::missingOperands, {}, 5},
        {{"tarvik", "-TarvikRenderBoard", "b", "c", "-TarvikRenderPNG", "p", "o"},
         Kind::renderPage,
         {"p", "o"},
         5},
        {{"tarvik", "-TarvikRenderBoard", "b", "c", "-TarvikTestLogoDrive"},
         Kind::testLogoDrive,
         {},
         5},
        {{"tarvik", "-TarvikRenderAIPanel"}, Kind::missingOperands, {}, 5},
        {{"tarvik", "-TarvikRenderAIPanel", "o"}, Kind::renderAIPanel, {"o"}, 5},
        {{"tarvik", "-TarvikRenderAIPanel", "o", "p.qvn"}, Kind::renderAIPanel, {"o", "p.qvn"}, 5},
        {{"tarvik", "-TarvikRenderLogo", "o"}, Kind::renderLogo, {"o"}, 5},
        {{"tarvik", "-TarvikRenderScope", "p", "o", "-TarvikRenderLogo", "x"},
         Kind::renderLogo,
         {"x"},
         5},
        {{"tarvik", "-TarvikRenderBreadboard", "p", "o"}, Kind::renderBreadboard, {"p", "o"}, 5},
        {{"tarvik", "-TarvikTestBreadboardDevices", "p", "o"},
         Kind::testBreadboardDevices,
         {"p", "o"},
         5},
        {{"tarvik", "-TarvikRenderBreadboardPlus", "p", "o"},
         Kind::renderBreadboardPlus,
         {"p", "o"},
         5},
        {{"tarvik", "-TarvikRenderScope", "p", "o"}, Kind::renderScope, {"p", "o"}, 5},
        // Flags match exactly, and the first occurrence counts.
        {{"tarvik", "-tarvikrenderpng", "p", "o"}, Kind::normal, {}, 5},
        {{"tarvik", "-TarvikRenderLogo", "a", "-TarvikRenderLogo", "b"},
         Kind::renderLogo,
         {"a"},
         5},
    };
    for (const Case& c : cases) {
        // Joins the arguments so that a failure shows the whole command line of its case.
        std::string joined;
        for (const auto& argument : c.arguments) {
            joined += argument + " ";
        }
        SCOPED_TRACE(joined);
        const LaunchMode mode = LaunchMode::parse(c.arguments);
        EXPECT_EQ(mode.kind, c.kind);
        EXPECT_EQ(mode.arguments, c.modeArguments);
        EXPECT_EQ(mode.ticks, c.ticks);
        // Missing operands count as headless too, so a mistyped call prints its usage instead of
        // opening a window.
        EXPECT_EQ(mode.isHeadless(), c.kind != Kind::normal);
        // None of the flags in this table holds the services back. The ones that do have their own
        // test.
        EXPECT_TRUE(mode.startsServices);
    }
}

TEST(LaunchModeTest, AModeFlagWithoutItsOperandsEndsWithItsUsage) {
    // No such directory is expected to exist, so the store starts without any settings and the
    // runs do not depend on those of the user.
    SettingsStore settings("/nonexistent/settings.json");
    struct Case {
        std::vector<std::string> arguments;
        std::string usage;
    };
    // The page render needs two paths and gets one. In the second case "a.jzt" stands before the
    // flag and so does not serve as its operand. In the third, both flags lack operands and the
    // logo is named although the scope comes first.
    const Case cases[] = {
        {{"tarvik", "-TarvikRenderPNG", "projekt.jzt"},
         "Použití: tarvik -TarvikRenderPNG projekt výstup.png [průchody]\n"},
        {{"tarvik", "a.jzt", "-TarvikRenderLogo"},
         "Použití: tarvik -TarvikRenderLogo výstup.png\n"},
        // The first incomplete flag in the order of the modes is the one named.
        {{"tarvik", "-TarvikRenderScope", "-TarvikRenderLogo"},
         "Použití: tarvik -TarvikRenderLogo výstup.png\n"},
    };
    for (const Case& c : cases) {
        const LaunchMode mode = LaunchMode::parse(c.arguments);
        EXPECT_TRUE(mode.isHeadless()) << c.usage;
        std::ostringstream out;
        std::ostringstream err;
        // Exit code 2 marks a wrong call. The usage goes to the error stream alone, so the output
        // stream must stay empty.
        EXPECT_EQ(runHeadless(mode, settings, out, err), 2) << c.usage;
        EXPECT_EQ(err.str(), c.usage);
        EXPECT_EQ(out.str(), "");
    }
    // A flag that needs no operands has no usage text, since it can never be incomplete.
    EXPECT_EQ(LaunchMode::usage("-TarvikTestLogoDrive"), "") << "it takes no operands";
}

TEST(LaunchModeTest, SomeFlagsKeepTheNetworkServicesFromStarting) {
    for (const char* flag :
         {"-TarvikAccount", "-TarvikTestProjectBreadboard", "-TarvikCloudTest"}) {
        const LaunchMode mode = LaunchMode::parse({"tarvik", flag});
        EXPECT_FALSE(mode.startsServices) << flag;
        // These flags change only whether services start. The program still opens normally, so the
        // kind is not headless.
        EXPECT_EQ(mode.kind, Kind::normal) << flag;
    }
}

TEST(LaunchModeTest, HeadlessRunsTellTheirOutcome) {
    SettingsStore settings("/nonexistent/settings.json");
    std::ostringstream out;
    std::ostringstream err;

    const LaunchMode print = LaunchMode::parse({"tarvik", "-TarvikPrintAppearance"});
    EXPECT_EQ(runHeadless(print, settings, out, err), 0);
    // Nothing is stored, so the choice printed is "system". What follows "tmavý:" depends on the
    // machine, so only the start and the line end are compared.
    EXPECT_TRUE(out.str().starts_with("vzhled: system, tmavý: ")) << out.str();
    EXPECT_TRUE(out.str().ends_with("\n"));

    // A render that wrote nothing has not succeeded.
    for (const char* flag : {"-TarvikRenderScope", "-TarvikRenderBoard", "-TarvikRenderPNG"}) {
        // A new stream for each flag, so the message can be compared as a whole without the output
        // of the round before.
        std::ostringstream failed;
        // Both operands are given, so the mode itself is complete. It is the missing project file
        // that makes the run fail with 1 rather than 2, with the same message for all three
        // renders.
        EXPECT_EQ(runHeadless(LaunchMode::parse({"tarvik", flag, "/nonexistent/p.qvn", "o.png"}),
                              settings, out, failed),
                  1)
            << flag;
        EXPECT_EQ(failed.str(), "cannot load /nonexistent/p.qvn\n") << flag;
    }
}

} // namespace
} // namespace tarvik
