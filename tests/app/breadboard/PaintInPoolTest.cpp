#include "breadboard/PaintInPool.h"

#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace tarvik {
namespace {

/// How often each index was painted, and whether every call ran on a thread of the pool.
struct Calls {
    explicit Calls(std::size_t count) : times(count) {}

    std::vector<std::atomic<int>> times;
    std::atomic<int> offPool{0};

    void paint(std::size_t i) {
        ++times[i];
        if (!QThreadPool::globalInstance()->contains(QThread::currentThread())) {
            ++offPool;
        }
    }

    bool eachOnce() const {
        for (const auto& n : times) {
            if (n != 1) {
                return false;
            }
        }
        return true;
    }
};

TEST(PaintInPoolTest, PaintsEveryIndexOnceOnThePool) {
    for (const std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{200}}) {
        Calls calls(count);
        paintInPool(count, [&](std::size_t i) { calls.paint(i); });
        EXPECT_TRUE(calls.eachOnce()) << count;
        EXPECT_EQ(calls.offPool, 0) << count;
    }
}

TEST(PaintInPoolTest, PaintsHereWhenEveryThreadOfThePoolIsBusy) {
    QThreadPool* pool = QThreadPool::globalInstance();
    const int threads = pool->maxThreadCount();
    QSemaphore started;
    QSemaphore release;
    for (int i = 0; i < threads; ++i) {
        pool->start([&] {
            started.release();
            release.acquire();
        });
    }
    started.acquire(threads);
    Calls calls(50);
    paintInPool(50, [&](std::size_t i) { calls.paint(i); });
    release.release(threads);
    pool->waitForDone();
    EXPECT_TRUE(calls.eachOnce());
    EXPECT_EQ(calls.offPool, 50);
}

TEST(PaintInPoolTest, WorkersWokenAfterEveryIndexIsPaintedFindNothingLeft) {
    // A call returns once its indices are painted, while some of its workers may still be on
    // their way; run back to back, no call's late worker may paint for another or for none.
    for (int round = 0; round < 300; ++round) {
        Calls calls(3);
        paintInPool(3, [&](std::size_t i) { calls.paint(i); });
        ASSERT_TRUE(calls.eachOnce()) << round;
    }
    QThreadPool::globalInstance()->waitForDone();
}

} // namespace
} // namespace tarvik
