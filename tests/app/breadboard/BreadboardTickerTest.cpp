/*
 * Checks that the ticker runs only while a board model is started and that its ticks advance the
 * circuit. Starting the Breadboard with a target sets the ticker going through the observer, and
 * stopping the board ends it. The other tests cover an observer deleted during a run and the
 * signal it sends on a change.
 */
#include "breadboard/BreadboardTicker.h"

#include "breadboard/BreadboardObserver.h"

#include <QTest>

#include <gtest/gtest.h>

namespace tarvik {
namespace {

/// A running board whose output 0 is on, with one RC circuit charged from it.
BoardTarget runningBoard() {
    BoardTarget target;
    target.snapshot = [] {
        VirtualBoard::Snapshot snapshot;
        snapshot.dout[0] = true;
        return std::optional(snapshot);
    };
    // Actions meant for the simulator are dropped, so the board only reads the fixed snapshot.
    target.perform = [](const std::function<void(Simulator&)>&) {};
    target.pinout = BoardPinout::braxoP();
    return target;
}

TEST(BreadboardTickerTest, TicksWhileTheModelIsAttached) {
    auto board = std::make_shared<Breadboard>();
    board->addCircuit(std::nullopt);
    BreadboardObserver observer(board);
    BreadboardTicker ticker(&observer);
    EXPECT_FALSE(ticker.isRunning());
    board->start(runningBoard(), true);
    EXPECT_TRUE(ticker.isRunning());
    const std::string id = board->circuits().front().id;
    // Returns as soon as a voltage appears; the minute is only an upper bound for slow machines.
    ASSERT_TRUE(QTest::qWaitFor([&] { return board->volts().contains(id); }, 60'000));
    EXPECT_GT(board->volts().at(id), 0);
    board->stop();
    EXPECT_FALSE(ticker.isRunning());
}

TEST(BreadboardTickerTest, ATickAfterTheObserverIsGoneDoesNothing) {
    auto board = std::make_shared<Breadboard>();
    auto* observer = new BreadboardObserver(board);
    BreadboardTicker ticker(observer);
    board->start(runningBoard(), true);
    ASSERT_TRUE(ticker.isRunning());
    delete observer;
    // Gives due ticks time to fire with the observer gone.
    QTest::qWait(100);
    EXPECT_FALSE(ticker.isRunning());
}

TEST(BreadboardTickerTest, TheObserverSignalsEveryReportedChange) {
    auto board = std::make_shared<Breadboard>();
    BreadboardObserver observer(board);
    std::vector<Breadboard::Field> heard;
    QObject::connect(&observer, &BreadboardObserver::changed,
                     [&](Breadboard::Field field) { heard.push_back(field); });
    board->setActiveTool(ComponentKind::led);
    // Setting the same tool again is no change, so one signal is expected.
    board->setActiveTool(ComponentKind::led);
    EXPECT_EQ(heard, std::vector{Breadboard::Field::activeTool});
}

} // namespace
} // namespace tarvik
