/*
 * Records pushes on the server's threads and answers them as the test has set. One mutex guards
 * the recorded requests, the answer and the hold flag, since the test and the server use them at
 * once.
 */
#include "PushEndpoint.h"

#include "support/LoopbackServer.h"

namespace tarvik::test {

PushEndpoint::PushEndpoint() {
    m_server.Post("/push", [this](const httplib::Request& request, httplib::Response& reply) {
        std::unique_lock guard(m_lock);
        m_bodies.push_back(request.body);
        m_types.push_back(request.get_header_value("Content-Type"));
        // The wait gives up the lock, so a test can already count a held request and change its
        // answer: status and body are read only after the release.
        m_released.wait(guard, [this] { return !m_holding; });
        reply.status = m_status;
        if (!m_body.empty()) {
            reply.set_content(m_body, "application/json");
        }
    });
    m_port = serveOnLoopback(m_server, m_thread);
}

PushEndpoint::~PushEndpoint() {
    // A handler still held would keep the server thread from ending, and the join would hang.
    release();
    m_server.stop();
    m_thread.join();
}

std::string PushEndpoint::url() const {
    return "http://127.0.0.1:" + std::to_string(m_port) + "/push";
}

std::vector<std::string> PushEndpoint::bodies() {
    const std::lock_guard guard(m_lock);
    return m_bodies;
}

std::vector<std::string> PushEndpoint::types() {
    const std::lock_guard guard(m_lock);
    return m_types;
}

std::size_t PushEndpoint::received() {
    const std::lock_guard guard(m_lock);
    return m_bodies.size();
}

void PushEndpoint::answerWith(int status, std::string body) {
    const std::lock_guard guard(m_lock);
    m_status = status;
    m_body = std::move(body);
}

void PushEndpoint::hold() {
    const std::lock_guard guard(m_lock);
    m_holding = true;
}

void PushEndpoint::release() {
    {
        const std::lock_guard guard(m_lock);
        m_holding = false;
    }
    m_released.notify_all();
}

} // namespace tarvik::test
