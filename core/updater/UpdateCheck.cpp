/*
 * Builds the request of the update check and reads its reply, leaving the transfer to the caller,
 * who sends what request() returns and passes the result to answer(). A reply is taken whole or
 * not at all.
 */
#include "updater/UpdateCheck.h"

#include <nlohmann/json.hpp>

namespace tarvik {

HttpRequest UpdateCheck::request(std::string_view baseURL, const std::string& installID,
                                 const std::string& version) {
    std::string url(baseURL);
    // `path` has no leading slash, so bases ending in "api" and "api/" both lead to
    // "api/v1/app/ping".
    if (!url.ends_with('/')) {
        url += '/';
    }
    url += path;
    HttpRequest request;
    request.method = "POST";
    request.url = std::move(url);
    request.headers.set("Content-Type", "application/json");
    request.body =
        nlohmann::json{{"installID", installID}, {"platform", "linux"}, {"version", version}}
            .dump();
    return request;
}

std::optional<UpdateCheck::Answer> UpdateCheck::answer(const HttpResult& result) {
    if (!result || result->status != 200) {
        return std::nullopt;
    }
    // With exceptions off, text that is not JSON gives a discarded value, which is no object and
    // fails the next test.
    const nlohmann::json body = nlohmann::json::parse(result->body, nullptr, false);
    if (!body.is_object() || !body.contains("status") || !body["status"].is_string()) {
        return std::nullopt;
    }
    Answer answer{.status = body["status"].get<std::string>(), .message = {}, .latest = {}};
    // A null member counts as absent, here and for "latest".
    if (const auto message = body.find("message"); message != body.end() && !message->is_null()) {
        if (!message->is_string()) {
            return std::nullopt;
        }
        answer.message = message->get<std::string>();
    }
    if (const auto latest = body.find("latest"); latest != body.end() && !latest->is_null()) {
        answer.latest = UpdateRelease::decode(*latest);
        if (!answer.latest) {
            return std::nullopt;
        }
    }
    return answer;
}

} // namespace tarvik
