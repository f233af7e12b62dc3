/*
 * Checks the text of the status line and what takes precedence in it. A static function builds the
 * text from an activity and a project, and a StatusLine object shows the same text for its
 * document, updated when the activity is set or an edit is registered. With no activity the text
 * is the project's profile and its block count.
 */
#include "shell/StatusLine.h"

#include "catalog/BlockCatalog.h"
#include "shell/QvnDocument.h"

#include <gtest/gtest.h>

namespace tarvik {
namespace {

TEST(StatusLineTest, IdleTextCountsTheBlocksOfAllPagesInCzech) {
    struct Case {
        std::optional<std::string> profile;
        int blocks;
        const char* text;
    } const cases[] = {
        {"Braxo-P", 0, "Braxo-P · 0 bloků"},
        {"Braxo-P", 1, "Braxo-P · 1 blok"},
        {"Braxo-P", 2, "Braxo-P · 2 bloky"},
        {"Braxo-P", 4, "Braxo-P · 4 bloky"},
        {"Braxo-P", 5, "Braxo-P · 5 bloků"},
        {"Braxo-P", 12, "Braxo-P · 12 bloků"},
        {std::nullopt, 1, " · 1 blok"},
        // The raw attribute, not the profile it resolves to.
        {"Tarvik Kappa", 3, "Tarvik Kappa · 3 bloky"},
    };
    const BlockDef& block = *BlockCatalog::shared().blockOfType("And");
    for (const Case& c : cases) {
        QvnDocument document;
        QvnProject& project = document.project();
        project.root()->setAttribute(c.profile, "PROFILE");
        const std::string first = project.addPage();
        const std::string second = project.addPage();
        for (int i = 0; i < c.blocks; ++i) {
            // Blocks alternate between the two pages, so 4 blocks are 2 on each and counting a
            // single page would give the wrong number.
            project.addModule(block, i % 2 ? first : second, {40, 40 * i});
        }
        EXPECT_EQ(StatusLine::idleStatusText(project), QString::fromUtf8(c.text));
        EXPECT_EQ(StatusLine(document).text(), QString::fromUtf8(c.text));
    }
}

TEST(StatusLineTest, DriveWinsOverWatchWhichWinsOverTheSimulation) {
    QvnDocument document;
    document.project().root()->setAttribute(std::string("Braxo-P"), "PROFILE");
    const QString idle = StatusLine::idleStatusText(document.project());
    const QString drive = "LOGO! 192.168.0.3 řídí vstupy";
    const QString watch = "Sledování: 5 snímků/s";
    struct Case {
        WindowActivity activity;
        QString text;
    } const cases[] = {
        {{std::nullopt, std::nullopt, SimulationStatus::stopped}, idle},
        {{std::nullopt, std::nullopt, SimulationStatus::paused}, "Simulace pozastavena"},
        {{std::nullopt, std::nullopt, SimulationStatus::running}, "Simulace běží"},
        {{std::nullopt, watch, SimulationStatus::running}, watch},
        {{drive, watch, SimulationStatus::paused}, drive},
        {{drive, std::nullopt, SimulationStatus::stopped}, drive},
    };
    // One line object goes through all cases, so each activity must fully replace the one before
    // it.
    StatusLine line(document);
    for (const Case& c : cases) {
        EXPECT_EQ(StatusLine::statusText(c.activity, document.project()), c.text);
        line.setActivity(c.activity);
        EXPECT_EQ(line.text(), c.text);
    }

    // The idle text follows the edits.
    line.setActivity({});
    XmlNodePtr before = document.project().root()->copy();
    document.project().addModule(*BlockCatalog::shared().blockOfType("And"),
                                 document.project().addPage(), {40, 40});
    // The line is checked only after the edit is registered with the document, not straight after
    // the project itself was changed.
    document.registerUndo(std::move(before), "Vložit And");
    EXPECT_EQ(line.text(), "Braxo-P · 1 blok");
}

} // namespace
} // namespace tarvik
