/*
 * Checks the target that a project's profile gives the virtual board, and the panel that draws
 * that board beside the breadboard. The panel has no board view until the attachment is bound to
 * the document. It then stays idle until it gets two callbacks, one that takes a snapshot of the
 * simulator and one that runs an action on it. New frame numbers make it look at the simulation
 * again.
 */
#include "window/BoardPanel.h"

#include "app/TextContrast.h"
#include "breadboard/Breadboard.h"
#include "catalog/BlockCatalog.h"
#include "project/QvnProject.h"
#include "shell/QvnDocument.h"
#include "simulation/BoardSections.h"
#include "simulation/VirtualBoardView.h"
#include "simulator/Simulator.h"
#include "simulator/SimulatorBuilder.h"
#include "window/BreadboardAttachment.h"
#include "window/EditorBoardTarget.h"

#include <QApplication>
#include <QFile>
#include <QLabel>

#include <gtest/gtest.h>

namespace tarvik {
namespace {

// Reads the shared test project afresh on every call, so a test may change its copy without
// affecting another.
QvnProject fixture() {
    QFile file(QStringLiteral(TARVIK_TEST_DATA_DIR "/simulation/board.qvn"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    return QvnProject::read(std::string_view(bytes.constData(), std::size_t(bytes.size())));
}

TEST(EditorBoardTarget, FlagsAndPinMapComeFromTheProfile) {
    // The empty profile gets the same flags and pin map as Braxo-P. LOGO! sets none of the three
    // flags and still has a pin map of its own.
    const struct {
        const char* profile;
        bool braxo, zariZez, microbit;
        const BoardPinout* pinout;
    } cases[] = {
        {"Braxo-P", true, false, false, &BoardPinout::braxoP()},
        {"Tarvik ZariZez", false, true, false, &BoardPinout::zariZez()},
        {"Tarvik micro:bit", false, false, true, &BoardPinout::microbit()},
        {"Siemens LOGO! 8", false, false, false, &BoardPinout::logo()},
        {"", true, false, false, &BoardPinout::braxoP()},
    };
    auto breadboard = std::make_shared<Breadboard>();
    for (const auto& c : cases) {
        // A fresh project for each row keeps one row's PROFILE out of the next.
        QvnProject project = fixture();
        project.root()->setAttribute(std::string(c.profile), "PROFILE");
        const BoardTarget target = editorBoardTarget(project, {}, {}, breadboard);
        EXPECT_EQ(target.braxo, c.braxo) << c.profile;
        EXPECT_EQ(target.zariZez, c.zariZez) << c.profile;
        EXPECT_EQ(target.microbit, c.microbit) << c.profile;
        EXPECT_EQ(target.pinout.name, c.pinout->name) << c.profile;
        EXPECT_EQ(target.breadboard, breadboard);
    }
}

TEST(BoardPanel, DrawsTheWindowsSimulationOnceTheBreadboardIsBound) {
    QvnDocument document;
    document.project().replaceContents(*fixture().root());
    BreadboardAttachment breadboard;
    // The panel is built before attach() to show that it picks up the breadboard when that is
    // bound later.
    BoardPanel panel(document, breadboard);
    EXPECT_EQ(panel.boardView(), nullptr);
    breadboard.attach(document);
    ASSERT_NE(panel.boardView(), nullptr);
    EXPECT_TRUE(panel.boardView()->showsIdle());
    EXPECT_EQ(panel.boardView()->idleMessage(),
              QStringLiteral("Spusť simulaci (▶) – deska pak ovládá vstupy programu a ukazuje "
                             "jeho výstupy."));

    std::unique_ptr<Simulator> sim =
        SimulatorBuilder::build(document.project(), BlockCatalog::shared());
    sim->step(0);
    // Both callbacks capture the pointer by reference and test it, so the simulator can be
    // destroyed while the panel still holds them.
    panel.setSimulation(
        [&sim]() -> std::optional<VirtualBoard::Snapshot> {
            return sim ? std::optional(VirtualBoard::snapshot(*sim)) : std::nullopt;
        },
        [&sim](const std::function<void(Simulator&)>& action) {
            if (sim) {
                action(*sim);
            }
        });
    EXPECT_FALSE(panel.boardView()->showsIdle());
    EXPECT_TRUE(panel.boardView()->isShield());
    EXPECT_EQ(panel.boardView()->target().breadboard.get(), breadboard.breadboard());

    // The order matters: the input is pressed, the simulator steps, and a new frame number follows
    // before di[6] is expected to be set.
    panel.boardView()->press(6, *panel.boardView()->snapshot());
    sim->step(1000);
    panel.setFrame(1);
    EXPECT_EQ(panel.boardView()->snapshot()->di[6], true);

    // With the simulator gone the snapshot callback returns nullopt, and the next frame takes the
    // panel back to idle.
    sim.reset();
    panel.setFrame(2);
    EXPECT_TRUE(panel.boardView()->showsIdle());
}

TEST(BoardPanel, TheHintAndSectionTitlesReadInTheDarkAppearance) {
    QvnDocument document;
    document.project().replaceContents(*fixture().root());
    BreadboardAttachment breadboard;
    BoardPanel panel(document, breadboard);
    breadboard.attach(document);
    panel.resize(700, 600);
    panel.show();
    // Finds a label by its exact text, or returns nullptr. Hidden labels are skipped, and
    // isVisible() also needs shown parents, which is why the panel is shown first.
    const auto label = [&](const QString& text) {
        const QList<QLabel*> labels = panel.findChildren<QLabel*>();
        const auto it = std::find_if(labels.begin(), labels.end(), [&](QLabel* l) {
            return l->text() == text && l->isVisible();
        });
        return it == labels.end() ? nullptr : *it;
    };
    // Lives to the end of the test, so both contrast checks run under it.
    const test::DarkAppearance dark;
    QLabel* hint = label(BoardPanel::idleMessage());
    ASSERT_NE(hint, nullptr);
    EXPECT_GE(test::textContrast(*hint), 4.5);

    std::unique_ptr<Simulator> sim =
        SimulatorBuilder::build(document.project(), BlockCatalog::shared());
    sim->step(0);
    panel.setSimulation(
        [&sim]() -> std::optional<VirtualBoard::Snapshot> {
            return std::optional(VirtualBoard::snapshot(*sim));
        },
        [&sim](const std::function<void(Simulator&)>& action) { action(*sim); });
    // Pending events run before the search, because label() accepts nothing that is not yet
    // visible.
    QApplication::processEvents();
    QLabel* pins = label(QStringLiteral("Piny DIO0–DIO19"));
    ASSERT_NE(pins, nullptr);
    EXPECT_GE(test::textContrast(*pins), 4.5);
}

} // namespace
} // namespace tarvik
