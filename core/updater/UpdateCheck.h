#pragma once

#include "service/HttpTransport.h"
#include "updater/UpdateRelease.h"

#include <optional>
#include <string>
#include <string_view>

namespace tarvik {

/// The exchange of the periodic update check: this copy tells the service that it runs, and
/// the service names the newest release for it.
class UpdateCheck {
public:
    static constexpr std::string_view path = "v1/app/ping";

    /// What the service answers.
    struct Answer {
        std::string status;
        std::optional<std::string> message;
        std::optional<UpdateRelease> latest;
    };

    /// POST of {"installID", "platform": "linux", "version"} as JSON to the path below the base.
    static HttpRequest request(std::string_view baseURL, const std::string& installID,
                               const std::string& version);
    /// The answer of a 200 with a body that decodes; none for every other outcome (no answer,
    /// another status, no "status" text, members of the wrong type, a release that does not
    /// decode).
    static std::optional<Answer> answer(const HttpResult& result);
};

} // namespace tarvik
