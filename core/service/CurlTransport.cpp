/*
 * Performs one blocking HTTP transfer per call, on a fresh libcurl easy handle driven through a
 * multi handle of its own. perform translates the request into options, run drives the transfer,
 * and meanwhile libcurl calls writeHeader, writeBody and progress on the calling thread. They
 * share one Transfer on perform's stack, handed to them as libcurl's user pointer, and gather the
 * answer there. A callback that ends the transfer can leave the reason in endedBy or
 * listenerError, and perform looks at these before it falls back on failureOf.
 */
#include "service/CurlTransport.h"

#include <curl/curl.h>

#include <charconv>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <stop_token>

namespace tarvik {

namespace {

struct Transfer {
    const HttpRequest& request;
    std::stop_token stop;
    HttpResponse response;
    /// Set when a callback ended the transfer; libcurl reports only that it was ended.
    std::optional<TransferFailure> endedBy;
    TransferProgress reported;
    std::exception_ptr listenerError;
    /// What went to the request's receiver instead of the body.
    std::int64_t received = 0;

    // The limit itself still passes: with a limit of 100, 100 bytes are allowed and 101 are not.
    // Without a limit any count passes.
    bool allows(std::int64_t bytes) const {
        return !request.maxResponseBytes || bytes <= *request.maxResponseBytes;
    }
};

std::size_t writeBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const std::size_t bytes = size * count;
    // Counts what came before this piece, from whichever place the body goes to. With a limit of
    // 10 and 8 bytes so far, a piece of 4 makes 12 and is refused whole: neither the receiver nor
    // the body gets a part of it.
    const std::int64_t before = transfer->request.receive
                                    ? transfer->received
                                    : std::int64_t(transfer->response.body.size());
    if (!transfer->allows(before + std::int64_t(bytes))) {
        transfer->endedBy = TransferFailure::tooLarge;
        // Taking fewer bytes than offered makes libcurl end the transfer with a write error.
        return 0;
    }
    if (transfer->request.receive) {
        transfer->received += std::int64_t(bytes);
        // A refusal by the receiver leaves endedBy unset, so perform reports the write error as
        // cutOff.
        return transfer->request.receive(std::string_view(data, bytes)) ? bytes : 0;
    }
    transfer->response.body.append(data, bytes);
    return bytes;
}

/// Whether a header line announces a body longer than the transfer allows.
bool announcesTooMuch(const Transfer& transfer, std::string_view name, std::string_view value) {
    if (!HttpHeaders::sameName(name, "Content-Length")) {
        return false;
    }
    // from_chars leaves this at 0 when it fails, so the error code has to be looked at before the
    // length means anything.
    std::int64_t length = 0;
    const std::errc error = std::from_chars(value.data(), value.data() + value.size(), length).ec;
    // A length too big to read is certainly too large; any other unreadable one is libcurl's.
    return error == std::errc::result_out_of_range
               ? !transfer.allows(std::numeric_limits<std::int64_t>::max())
               : error == std::errc() && !transfer.allows(length);
}

// libcurl hands over one complete header line per call, status lines and the closing blank line
// included, without a terminating zero. The blank line has no colon and so adds nothing.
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
        if (announcesTooMuch(*transfer, line.substr(0, colon), value)) {
            transfer->endedBy = TransferFailure::tooLarge;
            return 0;
        }
        // Appended rather than set, so that a header the server sends several times, such as
        // Set-Cookie, keeps each of its values.
        transfer->response.headers.add(line.substr(0, colon), std::string(value));
    }
    // The full count, with the line end trimmed above, because any other number would end the
    // transfer.
    return size * count;
}

// libcurl calls this often, also when nothing has moved, so the listener is told only when the
// numbers differ from the last report. That report starts out as all zeros, so a first call with
// nothing moved stays silent. A return of 1 ends the transfer.
int progress(void* user, curl_off_t downloadTotal, curl_off_t downloaded, curl_off_t uploadTotal,
             curl_off_t uploaded) {
    auto* transfer = static_cast<Transfer*>(user);
    if (transfer->stop.stop_requested()) {
        transfer->endedBy = TransferFailure::stopped;
        return 1;
    }
    const TransferProgress now{.uploaded = uploaded,
                               .uploadTotal = uploadTotal,
                               .downloaded = downloaded,
                               .downloadTotal = downloadTotal};
    if (transfer->request.progress && now != transfer->reported) {
        transfer->reported = now;
        // An exception must not unwind through libcurl: it ends the transfer and is thrown
        // again once libcurl has returned.
        try {
            transfer->request.progress(now);
        } catch (...) {
            transfer->listenerError = std::current_exception();
            return 1;
        }
    }
    return 0;
}

// The reason read from libcurl's code alone, for transfers no callback or stop has explained.
// Codes not listed here, among them the write error and the CURLE_FAILED_INIT of run, count as
// cutOff.
TransferFailure failureOf(CURLcode code) {
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return TransferFailure::hostNotFound;
    case CURLE_COULDNT_CONNECT:
        return TransferFailure::noConnection;
    case CURLE_OPERATION_TIMEDOUT:
        return TransferFailure::timedOut;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_USE_SSL_FAILED:
        return TransferFailure::tls;
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
        return TransferFailure::invalidRequest;
    default:
        return TransferFailure::cutOff;
    }
}

struct CurlDeleter {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct MultiDeleter {
    void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

/// Runs the transfer to its end. libcurl's own wait looks at the stop only about once a second
/// while the server is silent; waiting on a multi handle instead lets the stop request wake the
/// wait at once.
CURLcode run(CURL* handle, Transfer& transfer) {
    const std::unique_ptr<CURLM, MultiDeleter> multi(curl_multi_init());
    if (!multi || curl_multi_add_handle(multi.get(), handle) != CURLM_OK) {
        return CURLE_FAILED_INIT;
    }
    CURLcode code = CURLE_OK;
    {
        // A stop that arrives between the check below and the poll is not lost: a wakeup sent
        // early makes the next poll return at once. The callback's destructor waits for a wakeup
        // running on another thread, so this block must close before the multi handle is
        // destroyed.
        const std::stop_callback wake(transfer.stop,
                                      [waiting = multi.get()] { curl_multi_wakeup(waiting); });
        int running = 1;
        while (running > 0) {
            if (transfer.stop.stop_requested()) {
                transfer.endedBy = TransferFailure::stopped;
                // Any code but CURLE_OK would do; it makes perform return endedBy instead of an
                // answer.
                code = CURLE_ABORTED_BY_CALLBACK;
                break;
            }
            // The poll is skipped once nothing is running, as there is nothing left to wait for.
            // It sleeps for at most 1000 ms, less when data, a libcurl timer or the wakeup comes
            // first.
            if (curl_multi_perform(multi.get(), &running) != CURLM_OK ||
                (running > 0 &&
                 curl_multi_poll(multi.get(), nullptr, 0, 1000, nullptr) != CURLM_OK)) {
                code = CURLE_FAILED_INIT;
                break;
            }
        }
        // curl_multi_perform tells only that the transfer is over, not how it went. Its result
        // lies in the message queue and has to be read before the handle is removed.
        if (running == 0) {
            int left = 0;
            while (const CURLMsg* message = curl_multi_info_read(multi.get(), &left)) {
                if (message->msg == CURLMSG_DONE && message->easy_handle == handle) {
                    code = message->data.result;
                }
            }
        }
    }
    // The easy handle belongs to perform and outlives the multi handle, so it is detached before
    // the multi handle is cleaned up.
    curl_multi_remove_handle(multi.get(), handle);
    return code;
}

} // namespace

CurlTransport::CurlTransport(Timeouts timeouts) : m_timeouts(timeouts) {
    // The flag is shared by all instances, so libcurl's process-wide setup runs once even when
    // several threads create transports together.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

HttpResult CurlTransport::perform(const HttpRequest& request, std::stop_token stop) const {
    if (stop.stop_requested()) {
        return TransferFailure::stopped;
    }
    if (!request.url) {
        return TransferFailure::invalidRequest;
    }
    const std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl) {
        return TransferFailure::invalidRequest;
    }
    CURL* handle = curl.get();
    // Holds the request by reference and is itself pointed to by the handle, so both must stay in
    // place until run has returned.
    Transfer transfer{.request = request,
                      .stop = stop,
                      .response = {},
                      .endedBy = {},
                      .reported = {},
                      .listenerError = {},
                      .received = 0};
    const std::string method = request.method.value_or("GET");

    curl_easy_setopt(handle, CURLOPT_URL, request.url->c_str());
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_PATH_AS_IS, 1L);
    // A redirect thus comes back as an ordinary answer with its 3xx status and Location header.
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    // Keeps libcurl from using signals for its timeouts, which would not suit a program with
    // several threads.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, long(m_timeouts.connect.count()));
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, long(m_timeouts.transfer.count()));
    // Together with the next line this is the idle limit: less than 1 byte per second for 60
    // seconds, by default, ends the transfer as timedOut.
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, long(m_timeouts.idle.count()));
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, writeBody);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, writeHeader);
    curl_easy_setopt(handle, CURLOPT_HEADERDATA, &transfer);
    // libcurl leaves the progress callback uncalled unless this is switched to 0.
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, progress);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &transfer);

    // Methods that usually carry a body say "Content-Length: 0" when they carry none, so that
    // no server waits for one.
    const bool sized = request.body || method == "POST" || method == "PUT" || method == "PATCH";
    if (sized) {
        const std::string_view body = request.body ? std::string_view(*request.body) : "";
        // The explicit size lets a body contain zero bytes, which would otherwise end it early.
        // libcurl does not copy the body, so the request's string must stay unchanged during the
        // transfer.
        curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
        curl_easy_setopt(handle, CURLOPT_POSTFIELDS, body.data());
        // POSTFIELDS alone would make this a POST; the custom word puts the request's own method,
        // such as PUT, on the request line.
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
            // A name with nothing after its colon tells libcurl to leave that header out. Without
            // it, a body would go out with libcurl's form Content-Type, for example.
            raw = curl_slist_append(raw, (std::string(name) + ":").c_str());
        }
    }
    // libcurl keeps using this list without copying it, so it is freed only when perform returns.
    const std::unique_ptr<curl_slist, ListDeleter> headers(raw);
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());

    const CURLcode code = run(handle, transfer);
    // Comes before the code is looked at, because the listener's exception also shows up there as
    // an aborted transfer.
    if (transfer.listenerError) {
        std::rethrow_exception(transfer.listenerError);
    }
    if (code != CURLE_OK) {
        // The noted reason is the more exact one: a body over the limit reaches libcurl as a mere
        // write error, which failureOf would call cutOff.
        return transfer.endedBy.value_or(failureOf(code));
    }
    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    transfer.response.status = int(status);
    // Any HTTP status gets here as an answer, 404 or 500 too; judging it is left to the caller.
    return std::move(transfer.response);
}

} // namespace tarvik
