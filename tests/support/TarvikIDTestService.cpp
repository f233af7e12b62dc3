/*
 * Runs an HTTP or HTTPS server whose routes pass through one wrapper, on(), before their own
 * handler. The wrapper calls intercept(), which logs the request, then lets a scripted answer, a
 * failure rule or a failed proof end it, in that order; only what is left reaches the handler.
 * Test calls and server workers share the state under m_lock, and m_changes wakes whatever waits
 * for a release or for shutdown. The mutex is not recursive, so helpers that take it, such as
 * serviceNow() and waitForRelease(), must be called without it.
 */
#include "support/TarvikIDTestService.h"

#include "Base64.h"
#include "Uuid.h"
#include "service/DeviceProof.h"
#include "service/SHA256Digest.h"
#include "support/ProofCheck.h"
#include "support/LoopbackServer.h"
#include "support/TestCertificate.h"
#include "support/TestServiceState.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <ctime>
#include <iostream>
#include <regex>

namespace tarvik::test {

namespace {

// The cast to unsigned char matters: std::tolower is undefined for negative values, which a plain
// char can hold outside ASCII.
std::string lower(std::string text) {
    std::ranges::transform(text, text.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// gmtime_r fills a local structure; gmtime's shared one could be overwritten by another worker
// formatting a date at the same time.
std::string httpDate(std::chrono::system_clock::time_point at) {
    const std::time_t t = std::chrono::system_clock::to_time_t(at);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char text[64];
    std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &tm);
    return text;
}

enum class RouteAuth { none, signIn, refresh, bearer };

// Unlisted paths under /v1/ count as bearer calls, so an unknown one without a token gets 401 from
// the proof check and never reaches the 404 route. Paths outside /v1/ need no proof.
RouteAuth routeAuth(const std::string& path) {
    if (path == "/v1/config" || path == "/v1/app/ping" || path == "/v1/auth/register" ||
        path == "/v1/auth/resend" || path == "/v1/auth/forgot" || !path.starts_with("/v1/")) {
        return RouteAuth::none;
    }
    if (path == "/v1/auth/login") {
        return RouteAuth::signIn;
    }
    if (path == "/v1/auth/refresh") {
        return RouteAuth::refresh;
    }
    return RouteAuth::bearer;
}

} // namespace

// Exceptions are turned off: malformed JSON gives a discarded value, which the caller has to test
// for, such as with is_object().
nlohmann::json parsed(const httplib::Request& request) {
    return nlohmann::json::parse(request.body, nullptr, false);
}

std::string isoDate(std::chrono::system_clock::time_point at) {
    const std::time_t t = std::chrono::system_clock::to_time_t(at);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return text;
}

std::string serviceID() {
    return newUuidText();
}

// Names are stored in lower case by intercept(), so the asked name is lowered too and any spelling
// finds the header.
std::optional<std::string> TarvikIDTestService::Seen::header(const std::string& name) const {
    const auto it = headers.find(lower(name));
    return it != headers.end() ? std::optional(it->second) : std::nullopt;
}

TarvikIDTestService::TarvikIDTestService(Options options) : m_options(options) {
    if (options.https) {
        m_certificate = std::make_unique<TestCertificate>();
        m_server = std::make_unique<httplib::SSLServer>(m_certificate->certificatePath().c_str(),
                                                        m_certificate->keyPath().c_str());
    } else {
        m_server = std::make_unique<httplib::Server>();
    }
    m_server->set_keep_alive_max_count(1);
    // This runs after the handler has returned, so the Date header also lands on scripted answers
    // and refusals. It takes m_lock through serviceNow().
    m_server->set_post_routing_handler(
        [this](const httplib::Request&, httplib::Response& response) {
            response.set_header("Date", httpDate(serviceNow()));
        });
    // The server tries patterns in the order they were added, so the specific routes must precede
    // the catch-all below. Serving starts only once all are in place.
    routeAccounts();
    routeCloud();
    routeBlocksAndStore();
    routeOrvane();
    routeAddons();
    // The update check needs no account: it names the release the test offers, if any.
    on("POST", "/v1/app/ping", [this](const httplib::Request&, httplib::Response& response) {
        const std::lock_guard lock(m_lock);
        nlohmann::json body{{"status", "ok"}};
        if (m_latestRelease) {
            body["latest"] = *m_latestRelease;
        }
        answer(response, 200, body);
    });
    // Whatever no route serves is still logged (and may be scripted), then not found.
    for (const char* method : {"GET", "POST", "PUT", "PATCH", "DELETE"}) {
        on(method, ".*", [](const httplib::Request&, httplib::Response& response) {
            response.status = 404;
            response.set_content("<html><body>Not found</body></html>", "text/html");
        });
    }
    m_port = serveOnLoopback(*m_server, m_thread);
}

TarvikIDTestService::~TarvikIDTestService() {
    {
        // Waiting feed requests answer now, so the server's workers can end.
        const std::lock_guard lock(m_lock);
        m_stopping = true;
    }
    m_changes.notify_all();
    m_server->stop();
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

std::string TarvikIDTestService::baseURL() const {
    return std::string(m_options.https ? "https" : "http") +
           "://127.0.0.1:" + std::to_string(m_port) + "/";
}

// Binding to port 0 lets the system choose a free port, and getsockname reads which one it was.
// The socket never listens, and closing it gives the port back.
int TarvikIDTestService::closedPort() {
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    ::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t size = sizeof address;
    ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &size);
    ::close(socket);
    return ntohs(address.sin_port);
}

// The join uses up the thread, which is why the destructor tests joinable() before it joins.
void TarvikIDTestService::serveForever() {
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

std::vector<TarvikIDTestService::Seen> TarvikIDTestService::requests() const {
    const std::lock_guard lock(m_lock);
    return m_seen;
}

TarvikIDTestService::Seen TarvikIDTestService::lastRequest() const {
    const std::lock_guard lock(m_lock);
    return m_seen.empty() ? Seen{} : m_seen.back();
}

void TarvikIDTestService::clearRequests() {
    const std::lock_guard lock(m_lock);
    m_seen.clear();
}

void TarvikIDTestService::scriptNext(Scripted answer) {
    const std::lock_guard lock(m_lock);
    m_scripted.push_back(std::move(answer));
}

// Rules match the whole path, so this pattern takes neither a longer path below a project nor an
// id in lower case.
const char* const TarvikIDTestService::anyProject =
    "/v1/cloud/projects/[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}";

void TarvikIDTestService::failRequests(Match match, int status, std::string code,
                                       std::string message) {
    const std::lock_guard lock(m_lock);
    Rule rule;
    rule.match = std::move(match);
    rule.status = status;
    rule.code = std::move(code);
    rule.message = std::move(message);
    m_rules.push_back(std::move(rule));
}

// The status stays 0, which is how intercept() tells a hold from a refusal.
void TarvikIDTestService::holdAnswers(Match match, std::size_t head) {
    const std::lock_guard lock(m_lock);
    Rule rule;
    rule.match = std::move(match);
    rule.head = head;
    m_rules.push_back(std::move(rule));
}

void TarvikIDTestService::releaseHeld() {
    {
        const std::lock_guard lock(m_lock);
        m_released = true;
    }
    // All waiters are woken because held answers and feed requests share this condition; waking
    // just one might pick a waiter whose own condition is still false.
    m_changes.notify_all();
}

void TarvikIDTestService::waitForRelease() {
    std::unique_lock lock(m_lock);
    m_changes.wait(lock, [this] { return m_released || m_stopping; });
}

bool TarvikIDTestService::received(const std::string& path) const {
    const std::lock_guard lock(m_lock);
    return std::ranges::any_of(m_seen, [&](const Seen& seen) {
        // Without a query, find() gives npos and substr() keeps the whole target.
        return seen.target.substr(0, seen.target.find('?')) == path;
    });
}

// The pointer leads into m_rules and is good only under the lock, since adding a rule may move the
// elements; intercept() copies the rule before unlocking.
TarvikIDTestService::Rule* TarvikIDTestService::takeRule(const httplib::Request& request) {
    Rule* taken = nullptr;
    for (Rule& rule : m_rules) {
        const Match& match = rule.match;
        if ((!match.method.empty() && match.method != request.method) ||
            (!match.path.empty() && !std::regex_match(request.path, std::regex(match.path)))) {
            continue;
        }
        // Counting goes on after a rule has been taken, so rules for the same path line up by
        // request number: with skip 0 in one and skip 1 in the next, both with times 1, the first
        // takes request 1 and the second request 2.
        ++rule.seen;
        if (!taken && rule.seen > match.skip && rule.seen <= match.skip + match.times) {
            taken = &rule;
        }
    }
    return taken;
}

void TarvikIDTestService::setClockAhead(std::chrono::seconds ahead) {
    const std::lock_guard lock(m_lock);
    m_ahead = ahead;
}

void TarvikIDTestService::holdResponses() {
    const std::lock_guard lock(m_lock);
    m_holdAll = true;
}

void TarvikIDTestService::setAccessLifetime(std::int64_t seconds) {
    const std::lock_guard lock(m_lock);
    m_accessLifetime = seconds;
}

std::chrono::system_clock::time_point TarvikIDTestService::serviceNow() const {
    const std::lock_guard lock(m_lock);
    return std::chrono::system_clock::now() + m_ahead;
}

void TarvikIDTestService::answer(httplib::Response& response, int status,
                                 const nlohmann::json& body) {
    response.status = status;
    response.set_content(body.dump(), "application/json");
}

void TarvikIDTestService::deny(httplib::Response& response, const Deny& deny) {
    answer(response, deny.status, {{"error", deny.error}, {"message", deny.message}});
}

void TarvikIDTestService::on(const std::string& method, const std::string& pattern,
                             Handler handler) {
    auto served = [this, handler = std::move(handler)](const httplib::Request& request,
                                                       httplib::Response& response) {
        std::optional<std::size_t> head;
        if (intercept(request, response, head)) {
            return;
        }
        // The handler runs to its end before a hold begins, so its effects on the service's state
        // are in place while the client still waits for the rest of the body.
        handler(request, response);
        if (head) {
            // The server calls the provider after this function has returned, so the body is
            // shared with it and not left in a local variable.
            const auto body = std::make_shared<std::string>(std::move(response.body));
            const std::string type = response.get_header_value("Content-Type");
            // A head longer than the body is cut to its size; the first write then sends
            // everything and nothing is held.
            const std::size_t first = std::min(*head, body->size());
            response.body.clear();
            response.set_content_provider(
                body->size(), type,
                [this, body, first](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                    // With 1000 bytes and a head of 100, the call at offset 0 sends 100 bytes, and
                    // the call at offset 100 waits and then sends the other 900.
                    if (offset < first) {
                        return sink.write(body->data() + offset, first - offset);
                    }
                    waitForRelease();
                    return sink.write(body->data() + offset, body->size() - offset);
                });
        }
    };
    if (method == "GET") {
        m_server->Get(pattern, served);
    } else if (method == "POST") {
        m_server->Post(pattern, served);
    } else if (method == "PUT") {
        m_server->Put(pattern, served);
    } else if (method == "PATCH") {
        m_server->Patch(pattern, served);
    } else {
        m_server->Delete(pattern, served);
    }
}

bool TarvikIDTestService::intercept(const httplib::Request& request, httplib::Response& response,
                                    std::optional<std::size_t>& head) {
    Seen seen{
        .method = request.method, .target = request.target, .headers = {}, .body = request.body};
    for (const auto& [name, value] : request.headers) {
        seen.headers.emplace(lower(name), value);
    }
    if (m_options.print) {
        std::cout << request.method << ' ' << request.path << std::endl;
    }
    // Copies are taken under the lock so that the delays and waits below run without it; otherwise
    // releaseHeld() could not get the lock to end them.
    std::optional<Scripted> scripted;
    std::optional<Rule> rule;
    bool holdAll = false;
    {
        const std::lock_guard lock(m_lock);
        holdAll = m_holdAll;
        // Logging comes before any wait, so a test can see that a held request has arrived.
        m_seen.push_back(std::move(seen));
        // A request that takes a scripted answer is not counted against the rules, so it uses up
        // neither their skip nor their times.
        if (!m_scripted.empty()) {
            scripted = std::move(m_scripted.front());
            m_scripted.pop_front();
        } else if (const Rule* taken = takeRule(request)) {
            rule = *taken;
        }
    }
    if (holdAll) {
        waitForRelease();
    }
    if (scripted) {
        std::this_thread::sleep_for(scripted->delay);
        if (scripted->held) {
            waitForRelease();
        }
        response.status = scripted->status;
        if (scripted->cutBody) {
            const auto body = std::make_shared<std::string>(scripted->body);
            response.set_content_provider(
                body->size(), scripted->contentType,
                [body](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                    // The full size is announced but the first call sends only half, such as 5 of
                    // 10 bytes. The second call comes with offset 5 and fails, which ends the
                    // transfer early.
                    if (offset > 0) {
                        return false;
                    }
                    sink.write(body->data(), body->size() / 2);
                    return true;
                });
        } else {
            response.set_content(scripted->body, scripted->contentType);
        }
        return true;
    }
    // Scripted and rule-made answers return before the proof check, so the request's nonce is not
    // recorded.
    if (rule && rule->status != 0) {
        deny(response, {rule->status, rule->code, rule->message});
        return true;
    }
    // If the proof is refused after this, on() returns without using the head, so a refusal is
    // sent whole.
    if (rule) {
        head = rule->head;
    }
    if (const std::optional<Deny> refused = checkProof(request)) {
        deny(response, *refused);
        return true;
    }
    return false;
}

std::optional<TarvikIDTestService::Deny>
TarvikIDTestService::checkProof(const httplib::Request& request) {
    const RouteAuth kind = routeAuth(request.path);
    if (kind == RouteAuth::none) {
        return std::nullopt;
    }
    const Deny unauthorized{401, "unauthorized", "Přihlášení neplatí."};
    std::vector<std::uint8_t> publicKey;
    std::string credential;
    // A sign-in has no stored session yet, so its proof is checked against the key in its own
    // body.
    if (kind == RouteAuth::signIn) {
        const nlohmann::json body = nlohmann::json::parse(request.body, nullptr, false);
        const auto key = body.is_object() && body.contains("device") &&
                                 body["device"].is_object() &&
                                 body["device"].value("publicKey", nlohmann::json()).is_string()
                             ? base64DecodeStrict(body["device"]["publicKey"].get<std::string>())
                             : std::nullopt;
        if (!key) {
            return Deny{400, "bad_request", "Chybí veřejný klíč zařízení."};
        }
        publicKey = *key;
    } else {
        // The key is copied out under the lock, which ends with this block because serviceNow()
        // below takes it again.
        const std::lock_guard lock(m_lock);
        if (kind == RouteAuth::refresh) {
            const nlohmann::json body = nlohmann::json::parse(request.body, nullptr, false);
            credential = body.is_object() ? body.value("refreshToken", "") : "";
            // The access token's expiry plays no part here, so a session can still be refreshed
            // after that token has run out.
            for (const auto& signIn : m_signIns) {
                if (signIn->active && signIn->refreshToken == credential) {
                    publicKey = signIn->publicKey;
                }
            }
        } else {
            const std::string authorization = request.get_header_value("Authorization");
            if (!authorization.starts_with("Bearer ")) {
                return unauthorized;
            }
            credential = authorization.substr(7);
            for (const auto& signIn : m_signIns) {
                // The expiry is compared with the service's shifted clock, written out here
                // because serviceNow() would lock m_lock a second time.
                if (signIn->active && signIn->accessToken == credential &&
                    signIn->accessExpiry > std::chrono::system_clock::now() + m_ahead) {
                    publicKey = signIn->publicKey;
                }
            }
        }
    }
    // An unknown, expired or signed-out credential has left the key empty.
    if (publicKey.empty()) {
        return unauthorized;
    }
    const std::string app = request.get_header_value(std::string(DeviceProof::appHeader));
    const std::string time = request.get_header_value(std::string(DeviceProof::timeHeader));
    const std::string nonce = request.get_header_value(std::string(DeviceProof::nonceHeader));
    const auto signature =
        decodeUrlBase64(request.get_header_value(std::string(DeviceProof::signatureHeader)));
    // At most 18 digits are let through, which fit a 64-bit integer, so std::stoll below cannot
    // throw.
    const bool timeIsNumber =
        !time.empty() && time.size() < 19 &&
        std::ranges::all_of(time, [](char c) { return c >= '0' && c <= '9'; });
    if (!DeviceProof::parseApp(app) || !timeIsNumber || nonce.size() != 22 || !signature) {
        return Deny{401, "invalid_proof", "Požadavek nemá platný důkaz zařízení."};
    }
    // The text is rebuilt from the request as it arrived, query included, so a change to the
    // method, target, body or credential after signing makes the signature fail.
    const std::string canonical = DeviceProof::canonicalText(
        request.method, request.target.empty() ? "/" : request.target, std::stoll(time), nonce, app,
        SHA256Digest::hex(request.body), SHA256Digest::hex(credential));
    if (!verifyRawSignature(publicKey, canonical, *signature)) {
        return Deny{401, "invalid_proof", "Podpis požadavku nesouhlasí."};
    }
    const std::int64_t now =
        std::chrono::duration_cast<std::chrono::seconds>(serviceNow().time_since_epoch()).count();
    // A difference equal to the window still passes. The signature is checked first, so a badly
    // signed request with a wrong time reports invalid_proof and not clock_skew.
    if (std::abs(now - std::stoll(time)) > DeviceProof::window) {
        return Deny{403, "clock_skew", "Hodiny počítače se rozcházejí s hodinami serveru."};
    }
    const std::lock_guard lock(m_lock);
    // The nonce is recorded last, so a request refused for its signature or time does not use it
    // up. insert() reports false for one already present.
    if (!m_nonces.insert(nonce).second) {
        return Deny{401, "replayed", "Tento požadavek už server jednou dostal."};
    }
    return std::nullopt;
}

// Only for routes that checkProof() treats as bearer calls: substr() throws when the header is
// shorter than the seven characters of "Bearer ". The sign-in stays owned by m_signIns.
TarvikIDTestService::SignIn* TarvikIDTestService::bearerSignIn(const httplib::Request& request) {
    const std::string token = request.get_header_value("Authorization").substr(7);
    const std::lock_guard lock(m_lock);
    // The proof check let this request in with a live token; a sign-out that lands while it
    // is being served must not leave its handler without the account it came from.
    for (const auto& signIn : m_signIns) {
        if (signIn->accessToken == token) {
            return signIn.get();
        }
    }
    return nullptr;
}

} // namespace tarvik::test
