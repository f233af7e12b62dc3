#include "connection/ConnectionWorkers.h"

#include <QCoreApplication>
#include <QMetaObject>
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

void postToMainThread(std::function<void()> work) {
    // A worker still ending while the application goes has nobody left to tell.
    if (QCoreApplication* application = QCoreApplication::instance()) {
        QMetaObject::invokeMethod(application, std::move(work), Qt::QueuedConnection);
    }
}

} // namespace tarvik
