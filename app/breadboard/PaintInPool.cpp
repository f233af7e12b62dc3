#include "breadboard/PaintInPool.h"

#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>

namespace tarvik {

void paintInPool(std::size_t count, const std::function<void(std::size_t)>& paint) {
    if (count == 0) {
        return;
    }
    std::atomic<std::size_t> next{0};
    const auto drain = [&] {
        for (std::size_t i = next++; i < count; i = next++) {
            paint(i);
        }
    };
    QThreadPool* pool = QThreadPool::globalInstance();
    if (pool->contains(QThread::currentThread())) {
        drain();
        return;
    }
    QSemaphore finished;
    const std::size_t workers = std::min(count, std::size_t(std::max(1, pool->maxThreadCount())));
    int started = 0;
    for (std::size_t w = 0; w < workers; ++w) {
        // The pool also runs blocking background calls; never queue behind them.
        if (!pool->tryStart([&] {
                drain();
                finished.release();
            })) {
            break;
        }
        ++started;
    }
    if (started == 0) {
        drain();
    }
    finished.acquire(started);
}

} // namespace tarvik
