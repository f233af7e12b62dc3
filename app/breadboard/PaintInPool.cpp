#include "breadboard/PaintInPool.h"

#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <memory>

namespace tarvik {

namespace {

/// What the painting threads share. A worker the system is slow to run may start after every
/// item is painted and the caller has gone on: it then finds nothing left to claim and touches
/// only this, which it keeps alive.
struct Work {
    explicit Work(std::size_t count, const std::function<void(std::size_t)>& paint)
        : count(count), paint(paint) {}

    const std::size_t count;
    /// Called only for a claimed item, while the caller still waits.
    const std::function<void(std::size_t)>& paint;
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> painted{0};
    QSemaphore finished;

    void drain() {
        for (std::size_t i = next++; i < count; i = next++) {
            paint(i);
            if (++painted == count) {
                finished.release();
            }
        }
    }
};

} // namespace

void paintInPool(std::size_t count, const std::function<void(std::size_t)>& paint) {
    if (count == 0) {
        return;
    }
    const auto work = std::make_shared<Work>(count, paint);
    QThreadPool* pool = QThreadPool::globalInstance();
    if (pool->contains(QThread::currentThread())) {
        work->drain();
        return;
    }
    const std::size_t workers = std::min(count, std::size_t(std::max(1, pool->maxThreadCount())));
    int started = 0;
    for (std::size_t w = 0; w < workers; ++w) {
        // The pool also runs blocking background calls; never queue behind them.
        if (!pool->tryStart([work] { work->drain(); })) {
            break;
        }
        ++started;
    }
    if (started == 0) {
        work->drain();
    }
    // Waits for the items, not for the workers: on a busy machine the last workers to be woken
    // would keep the frame waiting long after the others painted everything.
    work->finished.acquire();
}

} // namespace tarvik
