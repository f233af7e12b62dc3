#include "visualisation/StationPoller.h"

#include "comm/WatchSession.h"

namespace tarvik {

StationPoller::StationPoller(std::shared_ptr<WatchSession> session)
    : m_thread([session = std::move(session), wake = m_wake](const std::stop_token& stop) {
          while (!stop.stop_requested()) {
              session->poll();
              std::unique_lock<std::mutex> guard(wake->lock);
              wake->changed.wait_for(guard, stop, pause, [] { return false; });
          }
      }) {}

StationPoller::~StationPoller() {
    m_thread.request_stop();
    // The thread holds what it uses itself; it leaves once the poll under way has come back.
    m_thread.detach();
}

} // namespace tarvik
