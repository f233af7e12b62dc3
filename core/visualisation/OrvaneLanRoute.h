#pragma once

#include "visualisation/OrvaneLanRequest.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik {

/// What the LAN server's routes ask of the viewers' hub.
struct OrvaneLanViewers {
    struct Poll {
        std::int64_t seq = 0;
        /// Each already a JSON text.
        std::vector<std::string> messages;
    };
    std::function<Poll(const std::string& client, std::int64_t after, double now)> poll;
    std::function<void(const std::string& client, std::string_view body, double now)> send;
};

/// The answers of the LAN server: the viewer page, its script and style from the page folder,
/// the viewers' polls and posts, and "404 Not Found" for everything else. Every answer closes
/// its connection and is kept out of caches.
namespace OrvaneLanRoute {

/// The whole answer: status line, the fixed headers and the body.
std::string respond(std::string_view status, std::string_view type, std::string_view body);
/// {"seq":N,"messages":[...]} with the messages inserted as they are, without any spaces.
std::string pollBody(const OrvaneLanViewers::Poll& poll);
/// The answer to a request at `now` (seconds since 1970), reading page files from `pages`.
std::string route(const OrvaneLanRequest& request, const OrvaneLanViewers& viewers,
                  const std::optional<std::filesystem::path>& pages, double now);

} // namespace OrvaneLanRoute

} // namespace tarvik
