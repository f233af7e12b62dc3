/*
 * Serves scripted HTTP answers on loopback, so a test can exercise a client and then see what it
 * sent. Each POST under /v1beta/ is recorded and takes the front answer of the queue, both under
 * one mutex shared with the test's thread; the answer then goes out whole, in chunks or cut short.
 * A test calls script() before its requests, since that also clears the record.
 */
#include "support/AIProxyStandIn.h"
#include "support/LoopbackServer.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <thread>

namespace tarvik::test {

struct AIProxyStandIn::Server {
    httplib::Server http;
    int port = 0;
    std::thread thread;
};

AIProxyStandIn::AIProxyStandIn() : m_server(std::make_unique<Server>()) {
    m_server->http.Post(R"(/v1beta/.*)", [this](const httplib::Request& request,
                                                httplib::Response& response) {
        Answer answer;
        {
            std::unique_lock guard(m_lock);
            Request seen{request.method, request.target, {}, request.body};
            for (const auto& [name, value] : request.headers) {
                // A header sent twice keeps a single value, as the map assigns by name.
                seen.headers[name] = value;
            }
            m_requests.push_back(std::move(seen));
            // An unscripted request is answered with 500 rather than left waiting.
            if (m_answers.empty()) {
                answer = {500, "{\"error\": {\"message\": \"bez scénáře\"}}", {}, false, false, {}};
            } else {
                answer = m_answers.front();
                m_answers.pop_front();
            }
            if (answer.held) {
                // Waiting gives up the lock, so requests() already shows this request while its
                // answer is held.
                m_releasedChanged.wait(guard, [this] { return m_released; });
            }
        }
        response.status = answer.status;
        for (const auto& [name, value] : answer.headers) {
            response.set_header(name, value);
        }
        if (answer.cutOff) {
            const std::string half = answer.body.substr(0, answer.body.size() / 2);
            // Declares the full length but sends half: of 10 bytes, 5 go out, then the call at
            // offset 5 returns false and the connection drops.
            response.set_content_provider(
                answer.body.size(), "application/json",
                [half](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                    if (offset == 0) {
                        sink.write(half.data(), half.size());
                        return true;
                    }
                    return false;
                });
        } else if (answer.chunked) {
            // Copied because the provider runs after the handler has returned.
            const std::string body = answer.body;
            response.set_chunked_content_provider(
                "application/json", [body](std::size_t offset, httplib::DataSink& sink) {
                    if (offset < body.size()) {
                        // Pieces of at most 7 bytes can split a JSON token or a UTF-8 character:
                        // 16 bytes go as 7, 7 and 2.
                        const std::size_t size = std::min<std::size_t>(7, body.size() - offset);
                        sink.write(body.data() + offset, size);
                    } else {
                        sink.done();
                    }
                    return true;
                });
        } else {
            response.set_content(answer.body, "application/json");
        }
    });
    m_server->port = serveOnLoopback(m_server->http, m_server->thread);
}

AIProxyStandIn::~AIProxyStandIn() {
    // Must come before the join: a handler still waiting on a held answer would block the
    // shutdown.
    release();
    m_server->http.stop();
    m_server->thread.join();
}

void AIProxyStandIn::release() {
    {
        std::lock_guard guard(m_lock);
        m_released = true;
    }
    m_releasedChanged.notify_all();
}

std::string AIProxyStandIn::baseURL() const {
    return "http://127.0.0.1:" + std::to_string(m_server->port) + "/v1beta";
}

void AIProxyStandIn::script(std::vector<Answer> answers) {
    std::lock_guard guard(m_lock);
    // Drops answers left over from an earlier script; an earlier release() stays in force.
    m_answers.assign(answers.begin(), answers.end());
    m_requests.clear();
}

std::vector<AIProxyStandIn::Request> AIProxyStandIn::requests() const {
    std::lock_guard guard(m_lock);
    return m_requests;
}

AIProxyStandIn::Answer AIProxyStandIn::reply(const std::string& text) {
    const nlohmann::json body = {{"candidates", {{{"content", {{"parts", {{{"text", text}}}}}}}}},
                                 {"usageMetadata", {{"totalTokenCount", 42}}}};
    return {200, body.dump(), {}, false, false, {}};
}

} // namespace tarvik::test
