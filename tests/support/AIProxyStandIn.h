#pragma once

#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tarvik::test {

/// A stand-in of the AI proxy on 127.0.0.1 and a free port: answers each generation request
/// with the next scripted answer and records every request. Tests only.
class AIProxyStandIn {
public:
    struct Answer {
        int status = 200;
        std::string body;
        std::map<std::string, std::string> headers;
        /// Sent in chunks rather than with a length.
        bool chunked = false;
        /// The connection is dropped after half of the body.
        bool cutOff = false;
        /// Sent only after release(), so that a test sees the request under way for as long
        /// as it needs.
        bool held = false;
    };
    struct Request {
        std::string method;
        /// The request target as sent, still percent-encoded.
        std::string path;
        std::map<std::string, std::string> headers;
        std::string body;
    };

    AIProxyStandIn();
    ~AIProxyStandIn();
    AIProxyStandIn(const AIProxyStandIn&) = delete;
    AIProxyStandIn& operator=(const AIProxyStandIn&) = delete;

    /// "http://127.0.0.1:<port>/v1beta".
    std::string baseURL() const;
    void script(std::vector<Answer> answers);
    std::vector<Request> requests() const;
    /// Lets every held answer go, now and from then on.
    void release();

    /// A successful generation answer with that text.
    static Answer reply(const std::string& text);

private:
    struct Server;
    std::unique_ptr<Server> m_server;
    mutable std::mutex m_lock;
    std::condition_variable m_releasedChanged;
    bool m_released = false;
    std::deque<Answer> m_answers;
    std::vector<Request> m_requests;
};

} // namespace tarvik::test
