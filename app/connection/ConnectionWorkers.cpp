#include "connection/ConnectionWorkers.h"

#include <QCoreApplication>
#include <QThreadPool>

#include <utility>

namespace tarvik {

namespace {

QThreadPool& workers() {
    // Owned by the application object, whose end waits for every thread still busy. A poll
    // loop holds its thread for the whole watch, so the pool is not limited to the cores.
    static QThreadPool* pool = [] {
        auto* made = new QThreadPool(QCoreApplication::instance());
        made->setMaxThreadCount(256);
        return made;
    }();
    return *pool;
}

} // namespace

void runOnConnectionWorker(std::function<void()> work) {
    workers().start(std::move(work));
}

} // namespace tarvik
