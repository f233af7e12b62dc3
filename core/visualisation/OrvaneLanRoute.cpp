/*
 * Chooses the answer to one parsed request and builds it as a complete HTTP text. route compares
 * method and path exactly, then reads a page file, calls one of the viewers' functions, or falls
 * through to the 404 at its end. Whichever branch is taken, respond puts the text together, so all
 * answers share its fixed headers. Nothing is stored between calls.
 */
#include "visualisation/OrvaneLanRoute.h"

#include "FileBytes.h"

namespace tarvik::OrvaneLanRoute {

namespace {

constexpr std::string_view notFound = "404 Not Found";

std::string serveFile(const std::optional<std::filesystem::path>& pages, const char* name,
                      std::string_view type) {
    std::string bytes;
    // A missing page folder and a read whose result tests true both end in an empty 404. The file
    // name comes from route's own literals, not from the request's path.
    if (!pages || FileBytes::read(*pages / name, bytes)) {
        return respond(notFound, "text/plain", "");
    }
    return respond("200 OK", type, bytes);
}

} // namespace

std::string respond(std::string_view status, std::string_view type, std::string_view body) {
    std::string answer = "HTTP/1.1 ";
    answer += status;
    answer += "\r\nContent-Type: ";
    answer += type;
    answer += "\r\nContent-Length: " + std::to_string(body.size());
    answer += "\r\nCache-Control: no-store\r\nX-Content-Type-Options: nosniff\r\n"
              "Referrer-Policy: no-referrer\r\nConnection: close\r\n\r\n";
    answer += body;
    return answer;
}

std::string pollBody(const OrvaneLanViewers::Poll& poll) {
    std::string body = "{\"seq\":" + std::to_string(poll.seq) + ",\"messages\":[";
    for (std::size_t i = 0; i < poll.messages.size(); ++i) {
        if (i > 0) {
            body += ',';
        }
        body += poll.messages[i];
    }
    return body + "]}";
}

std::string route(const OrvaneLanRequest& request, const OrvaneLanViewers& viewers,
                  const std::optional<std::filesystem::path>& pages, double now) {
    // Comes first because such a request carries no body to pass on.
    if (request.tooLong) {
        return respond(notFound, "text/plain", "Nenalezeno");
    }
    const std::string client = request.clientId();
    const bool get = request.method == "GET";
    if (get && (request.path == "/" || request.path == "/index.html")) {
        return serveFile(pages, "remote.html", "text/html; charset=utf-8");
    }
    if (get && request.path == "/orvane.js") {
        return serveFile(pages, "orvane.js", "text/javascript; charset=utf-8");
    }
    if (get && request.path == "/orvane.css") {
        return serveFile(pages, "orvane.css", "text/css; charset=utf-8");
    }
    // An id without any hexadecimal digit is empty and ends in the 404, as does an unset function,
    // which would throw if called.
    if (get && request.path == "/poll" && !client.empty() && viewers.poll) {
        return respond("200 OK", "application/json",
                       pollBody(viewers.poll(client, request.after(), now)));
    }
    if (request.method == "POST" && request.path == "/send" && !client.empty() && viewers.send) {
        viewers.send(client, request.body, now);
        return respond("204 No Content", "text/plain", "");
    }
    return respond(notFound, "text/plain", "Nenalezeno");
}

} // namespace tarvik::OrvaneLanRoute
