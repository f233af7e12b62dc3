#include "service/CurlTransport.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace tarvik {

namespace {

struct Transfer {
    HttpResponse response;
    std::stop_token stop;
};

std::size_t writeBody(char* data, std::size_t size, std::size_t count, void* user) {
    static_cast<Transfer*>(user)->response.body.append(data, size * count);
    return size * count;
}

std::size_t writeHeader(char* data, std::size_t size, std::size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    std::string_view line(data, size * count);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
        line.remove_suffix(1);
    }
    if (line.starts_with("HTTP/")) {
        // A new status line (after an interim answer): only the last answer's headers count.
        transfer->response.headers = HttpHeaders();
    } else if (const std::size_t colon = line.find(':'); colon != std::string_view::npos) {
        std::string_view value = line.substr(colon + 1);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) {
            value.remove_prefix(1);
        }
        transfer->response.headers.add(line.substr(0, colon), std::string(value));
    }
    return size * count;
}

int progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<Transfer*>(user)->stop.stop_requested() ? 1 : 0;
}

struct CurlDeleter {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

} // namespace

CurlTransport::CurlTransport(Timeouts timeouts) : m_timeouts(timeouts) {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::optional<HttpResponse> CurlTransport::perform(const HttpRequest& request,
                                                   std::stop_token stop) const {
    if (!request.url || stop.stop_requested()) {
        return std::nullopt;
    }
    const std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl) {
        return std::nullopt;
    }
    CURL* handle = curl.get();
    Transfer transfer{.response = {}, .stop = stop};
    const std::string method = request.method.value_or("GET");

    curl_easy_setopt(handle, CURLOPT_URL, request.url->c_str());
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_PATH_AS_IS, 1L);
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, long(m_timeouts.connect.count()));
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, long(m_timeouts.transfer.count()));
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, long(m_timeouts.idle.count()));
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, writeBody);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, writeHeader);
    curl_easy_setopt(handle, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, progress);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &transfer);

    // Methods that usually carry a body say "Content-Length: 0" when they carry none, so that
    // no server waits for one.
    const bool sized = request.body || method == "POST" || method == "PUT" || method == "PATCH";
    if (sized) {
        const std::string_view body = request.body ? std::string_view(*request.body) : "";
        curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
        curl_easy_setopt(handle, CURLOPT_POSTFIELDS, body.data());
        curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, method.c_str());
    } else if (method == "GET") {
        curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
    } else {
        curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, method.c_str());
    }

    curl_slist* raw = nullptr;
    for (const auto& [name, value] : request.headers.entries()) {
        raw = curl_slist_append(raw, (name + ": " + value).c_str());
    }
    // Headers libcurl would add of its own go, so the service sees only what we set.
    for (const char* name : {"Accept", "Content-Type", "Expect"}) {
        if (!request.headers.contains(name)) {
            raw = curl_slist_append(raw, (std::string(name) + ":").c_str());
        }
    }
    const std::unique_ptr<curl_slist, ListDeleter> headers(raw);
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());

    if (curl_easy_perform(handle) != CURLE_OK) {
        return std::nullopt;
    }
    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    transfer.response.status = int(status);
    return std::move(transfer.response);
}

} // namespace tarvik
