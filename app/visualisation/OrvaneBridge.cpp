/*
 * Hands each text the page posts to the callback given at construction, unchanged and
 * synchronously.
 */
#include "visualisation/OrvaneBridge.h"

namespace tarvik {

OrvaneBridge::OrvaneBridge(std::function<void(const QString&)> receive, QObject* parent)
    : QObject(parent), m_receive(std::move(receive)) {}

void OrvaneBridge::post(const QString& message) {
    m_receive(message);
}

} // namespace tarvik
