#pragma once

#include <httplib.h>

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tarvik::test {

/// An endpoint for the visualisation's HTTP push on loopback: it keeps what it was sent and
/// answers "/push" with the status and body the test sets (200 and a set point at first);
/// while held, answers wait until the test releases them.
class PushEndpoint {
public:
    PushEndpoint();
    ~PushEndpoint();
    PushEndpoint(const PushEndpoint&) = delete;
    PushEndpoint& operator=(const PushEndpoint&) = delete;

    std::string url() const;
    /// The bodies and content types received, in order.
    std::vector<std::string> bodies();
    std::vector<std::string> types();
    std::size_t received();

    /// The answer to every later request.
    void answerWith(int status, std::string body);
    /// Answers from now on wait for release().
    void hold();
    void release();

private:
    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
    std::mutex m_lock;
    std::condition_variable m_released;
    bool m_holding = false;
    int m_status = 200;
    std::string m_body = R"({"t":21.5,"cnt":3})";
    std::vector<std::string> m_bodies;
    std::vector<std::string> m_types;
};

} // namespace tarvik::test
