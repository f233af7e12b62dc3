/*
 * Checks the panel of the simulated Cutebot car against the car state held in the simulator. Tests
 * change the car, the settings store or the panel's widgets, then call `setFrame`, because the
 * panel takes over car state and the stored track when it redraws. Clicks and drags travel the
 * other way and write to the car directly, except for the chosen track, which goes through the
 * store and waits for the next redraw. The last test needs no rig and checks the text readings
 * alone.
 */
#include "simulation/CutebotPanel.h"
#include "MicrobitRig.h"
#include "settings/SettingsStore.h"
#include "simulation/CutebotField.h"
#include "simulation/CutebotRemote.h"

#include <QComboBox>
#include <QPushButton>
#include <QTest>

namespace tarvik::testing {
namespace {

using Track = VirtualCutebot::Track;

// Gives null when the view has no such section or it holds another widget type.
CutebotPanel* panelOf(MicrobitRig& m) {
    return qobject_cast<CutebotPanel*>(m.view->sections().content(BoardSections::Kind::cutebot));
}

// Searches the remote's grid of 7 rows and 3 columns for the code. An unknown code gives the point
// (0, 0), so callers must pass one that is on the remote.
QPoint keyCentre(int code) {
    for (int row = 0; row < 7; ++row) {
        for (int column = 0; column < 3; ++column) {
            if (CutebotRemote::keys[row][column].code == code) {
                return CutebotRemote::cell(row, column).center();
            }
        }
    }
    return {};
}

TEST(CutebotPanel, ShowsNothingUntilTheProgramUsesTheCar) {
    MicrobitRig m;
    CutebotPanel* panel = panelOf(m);
    ASSERT_NE(panel, nullptr);
    m.view->setFrame(1);
    EXPECT_FALSE(panel->car());
    EXPECT_FALSE(panel->isVisibleTo(m.view.get()));
    EXPECT_FALSE(m.rig.sim->cutebot.used());
    EXPECT_EQ(m.rig.sim->cutebot.remoteKey, 0);

    // Marks the car as used by the program; the panel notices at the next redraw.
    m.rig.sim->cutebot.touch();
    m.view->setFrame(2);
    ASSERT_TRUE(panel->car());
    EXPECT_TRUE(panel->isVisibleTo(m.view.get()));
    EXPECT_EQ(panel->field()->toolTip(),
              QStringLiteral("Přetáhni auto myší jinam; Na start ho vrátí"));

    // A stopped rig gives no snapshot, and the panel hides again although the car has been used.
    m.rig.running = false;
    m.view->setFrame(3);
    EXPECT_FALSE(panel->isVisibleTo(m.view.get()));
}

TEST(CutebotPanel, TheChosenTrackAppliesAtTheNextRedraw) {
    MicrobitRig m;
    CutebotPanel* panel = panelOf(m);
    VirtualCutebot& car = m.rig.sim->cutebot;
    car.touch();
    // A position away from the start makes the later jump visible: the car must still be here
    // after the choice and move only with the redraw.
    car.setPosition({20, 20});
    m.view->setFrame(1);
    EXPECT_EQ(car.track(), Track::oval);
    panel->trackPicker()->activated(1);
    EXPECT_EQ(m.rig.store.integerValue("cutebotTrack"), 1);
    EXPECT_EQ(car.position(), (VirtualCutebot::Point{20, 20}));
    m.view->setFrame(2);
    // A fresh car put on the same track supplies the expected start position, so no coordinates
    // are written into the test.
    VirtualCutebot eight;
    eight.setTrack(Track::eight);
    EXPECT_EQ(car.track(), Track::eight);
    EXPECT_EQ(car.position(), eight.position());
}

TEST(CutebotPanel, AStoredTrackOutsideTheListChangesNothing) {
    for (const std::int64_t stored : {std::int64_t(7), std::int64_t(-1)}) {
        MicrobitRig m;
        m.rig.store.set("cutebotTrack", stored);
        VirtualCutebot& car = m.rig.sim->cutebot;
        car.touch();
        // With nothing stored a redraw selects the oval, so starting from the square shows that a
        // bad index is ignored and not replaced by the default.
        car.setTrack(Track::square);
        m.view->setFrame(1);
        EXPECT_EQ(car.track(), Track::square) << stored;
    }
}

TEST(CutebotPanel, DraggingPutsTheCarAnywhereAndTheStartClearsTheCrash) {
    MicrobitRig m;
    CutebotPanel* panel = panelOf(m);
    VirtualCutebot& car = m.rig.sim->cutebot;
    car.touch();
    m.rig.store.set("cutebotTrack", std::int64_t(2));
    m.view->setFrame(1);
    EXPECT_EQ(car.track(), Track::square);
    ASSERT_FALSE(car.obstacles().empty());
    const VirtualCutebot::Rect box = car.obstacles().front();
    const double heading = car.heading();
    // The field draws 1.9 pixels per unit of car position. The point is cut to whole pixels, so
    // the expected position is computed back from it and not from the box's centre.
    const QPoint onBox(int((box.x + box.w / 2) * 1.9), int((box.y + box.h / 2) * 1.9));
    // The drag starts 30 pixels left of the target, yet the car ends exactly under the pointer:
    // the distance from the press point is not carried along.
    QTest::mousePress(panel->field(), Qt::LeftButton, {}, onBox - QPoint(30, 0));
    QTest::mouseMove(panel->field(), onBox);
    QTest::mouseRelease(panel->field(), Qt::LeftButton, {}, onBox);
    EXPECT_NEAR(car.position().x, onBox.x() / 1.9, 1e-9);
    EXPECT_NEAR(car.position().y, onBox.y() / 1.9, 1e-9);
    EXPECT_EQ(car.heading(), heading);
    EXPECT_FALSE(car.crashed()) << "the drag leaves the crash flag to the simulator";

    car.setPwm(50, 50);
    // The crash is found while the simulator steps with the motors on, and the redraw after it
    // lets the panel show it.
    for (int i = 0; i < 3; ++i) {
        m.rig.step();
    }
    m.view->setFrame(2);
    EXPECT_TRUE(car.crashed());
    EXPECT_TRUE(panel->showsCrash());
    const QImage red = panel->field()->grab().toImage();
    const QColor body = red.pixelColor(onBox);
    EXPECT_GT(body.red(), 200);
    EXPECT_LT(body.green(), 80);

    QTest::mouseClick(panel->startButton(), Qt::LeftButton);
    EXPECT_FALSE(car.crashed());
    EXPECT_FALSE(panel->showsCrash());
}

TEST(CutebotPanel, HoldingARemoteKeyHoldsItsCode) {
    MicrobitRig m;
    CutebotPanel* panel = panelOf(m);
    VirtualCutebot& car = m.rig.sim->cutebot;
    car.touch();
    m.view->setFrame(1);
    const QPoint ok = keyCentre(9);
    QTest::mousePress(panel->remote(), Qt::LeftButton, {}, ok);
    EXPECT_EQ(car.remoteKey, 9);
    // Clearing the code by hand stands for something else overwriting it while the key is still
    // down.
    car.remoteKey = 0;
    m.view->setFrame(2);
    EXPECT_EQ(car.remoteKey, 9) << "every redraw writes the held key again";
    QTest::mouseRelease(panel->remote(), Qt::LeftButton, {}, ok);
    EXPECT_EQ(car.remoteKey, 0);

    QTest::mousePress(panel->remote(), Qt::LeftButton, {}, keyCentre(5));
    EXPECT_EQ(car.remoteKey, 5);
    // Eleven pixels below its centre the pointer has left the key, which ends the press before the
    // button is released.
    QTest::mouseMove(panel->remote(), keyCentre(5) + QPoint(0, 11));
    EXPECT_EQ(car.remoteKey, 0) << "moving away ends the press";
    QTest::mouseRelease(panel->remote(), Qt::LeftButton, {}, keyCentre(5) + QPoint(0, 11));
}

TEST(CutebotPanel, Readings) {
    CutebotCar car;
    car.speeds = {12.5, -3.4};
    car.sensors = {false, true, true, false};
    car.offset = -250;
    // Speeds are rounded to whole numbers, with 12.5 going up to 13 and -3.4 to -3.
    EXPECT_EQ(CutebotPanel::speedsText(car), QStringLiteral("13 / -3 cm/s"));
    EXPECT_EQ(CutebotPanel::lineText(car), QStringLiteral("○ ● ● ○  -250"));
    EXPECT_EQ(CutebotPanel::sonarText(car), QStringLiteral("nic"));
    car.sonar = 42;
    EXPECT_EQ(CutebotPanel::sonarText(car), QStringLiteral("42 cm"));
    // There is no servo text until a servo or the motor has a value. Once one servo is set, the
    // others are written as 90°.
    EXPECT_FALSE(CutebotPanel::servosText(car));
    car.servos[1] = 45;
    EXPECT_EQ(CutebotPanel::servosText(car), QStringLiteral("90° 45° 90° 90°"));
    car.motor = -30;
    EXPECT_EQ(CutebotPanel::servosText(car), QStringLiteral("90° 45° 90° 90°  M -30 %"));
}

} // namespace
} // namespace tarvik::testing
