/*
 * Ties a stop source to an owner by making it the owner's direct child, so later calls find the
 * same one and Qt deletes it with the owner.
 */
#include "account/BackgroundStop.h"

#include <QCoreApplication>

#include <cassert>

namespace tarvik {

std::stop_token BackgroundStop::of(QObject* owner) {
    assert(owner != nullptr && "a background call has an owner");
    auto* stop = owner->findChild<BackgroundStop*>(QString(), Qt::FindDirectChildrenOnly);
    if (stop == nullptr) {
        stop = new BackgroundStop(owner);
    }
    return stop->m_stop.get_token();
}

BackgroundStop::BackgroundStop(QObject* owner) : QObject(owner) {
    if (QCoreApplication* application = QCoreApplication::instance()) {
        connect(application, &QCoreApplication::aboutToQuit, this,
                [this] { m_stop.request_stop(); });
    }
}

// Tokens share the stop state, so work still running can see this request after the source is
// gone.
BackgroundStop::~BackgroundStop() {
    m_stop.request_stop();
}

} // namespace tarvik
