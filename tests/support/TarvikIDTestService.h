#pragma once

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
struct Request;
struct Response;
} // namespace httplib

namespace tarvik::test {

class TestCertificate;

/// A stand-in for the online service on 127.0.0.1 and a free port, started in the test
/// process. It keeps accounts with rotating tokens, cloud projects, saved blocks, store items
/// and previews; checks the request proof of every authorised call against the key given at
/// sign-in (the time within the proof window of its own clock, each nonce once); answers with
/// the service's error codes; and logs every request it sees.
class TarvikIDTestService {
public:
    struct Options {
        /// Serve https with a self-signed certificate, which a verifying client refuses.
        bool https = false;
        /// Print one line per request (method and path only: no header, no body).
        bool print = false;
    };

    explicit TarvikIDTestService(Options options);
    TarvikIDTestService() : TarvikIDTestService(Options{}) {}
    ~TarvikIDTestService();
    TarvikIDTestService(const TarvikIDTestService&) = delete;
    TarvikIDTestService& operator=(const TarvikIDTestService&) = delete;

    /// "http://127.0.0.1:port/" (or https).
    std::string baseURL() const;
    int port() const { return m_port; }
    /// A port on 127.0.0.1 that nothing listens on.
    static int closedPort();
    /// Blocks until the server answers or is stopped.
    void serveForever();

    /// One request as the service received it.
    struct Seen {
        std::string method;
        /// The request target exactly as sent (path and query).
        std::string target;
        std::map<std::string, std::string> headers; // names in lower case
        std::string body;

        std::optional<std::string> header(const std::string& name) const;
        nlohmann::json json() const { return nlohmann::json::parse(body); }
    };
    std::vector<Seen> requests() const;
    Seen lastRequest() const;
    void clearRequests();

    /// A forced answer for the next request, whatever it asks; the request is still logged.
    struct Scripted {
        int status = 200;
        std::string body;
        std::string contentType = "application/json";
        /// Waits this long before answering.
        std::chrono::milliseconds delay{0};
        /// Announces the whole body but sends only half of it, then closes the connection.
        bool cutBody = false;
    };
    void scriptNext(Scripted answer);

    /// The service's clock runs this far ahead of the local one: its Date headers and the
    /// proof window follow it.
    void setClockAhead(std::chrono::seconds ahead);
    /// Every answer waits this long (a slow service).
    void setResponseDelay(std::chrono::milliseconds delay);
    /// Lifetime of new access tokens ("expiresIn").
    void setAccessLifetime(std::int64_t seconds);

    // ---- Accounts ----
    /// A verified account; returns its upper-case id.
    std::string addAccount(const std::string& email, const std::string& password,
                           const std::string& displayName);
    /// How many sessions of the account are signed in.
    int activeSessions(const std::string& email) const;
    /// Makes every access token expire.
    void expireAccessTokens();

    // ---- Store ----
    /// Offers a package (its JSON); the store lists its manifest.
    void addStorePackage(const nlohmann::json& package);

    /// Private state and routes, in the files that serve each group of calls.
    struct Account;
    struct SignIn;
    struct Project;
    struct Block;

private:
    struct Deny {
        int status;
        std::string error;
        std::string message;
    };

    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;
    /// Serves the method and path pattern; every request is logged first, answered by a
    /// scripted answer when one waits, and refused when its proof does not hold.
    void on(const std::string& method, const std::string& pattern, Handler handler);

    std::chrono::system_clock::time_point serviceNow() const;
    bool intercept(const httplib::Request& request, httplib::Response& response);
    std::optional<Deny> checkProof(const httplib::Request& request);
    SignIn* bearerSignIn(const httplib::Request& request);
    static void answer(httplib::Response& response, int status, const nlohmann::json& body);
    static void deny(httplib::Response& response, const Deny& deny);

    void routeAccounts();
    void routeCloud();
    void routeBlocksAndStore();

    Options m_options;
    std::unique_ptr<TestCertificate> m_certificate;
    std::unique_ptr<httplib::Server> m_server;
    int m_port = 0;
    std::thread m_thread;

    mutable std::mutex m_lock;
    std::vector<Seen> m_seen;
    std::deque<Scripted> m_scripted;
    std::chrono::seconds m_ahead{0};
    std::chrono::milliseconds m_delay{0};
    std::int64_t m_accessLifetime = 3600;
    std::set<std::string> m_nonces;
    std::vector<std::shared_ptr<Account>> m_accounts;
    std::vector<std::shared_ptr<SignIn>> m_signIns;
    std::vector<std::shared_ptr<Project>> m_projects;
    std::vector<std::shared_ptr<Block>> m_blocks;
    std::vector<nlohmann::json> m_storePackages;
    /// Account id -> the ids of the extensions it installed.
    std::map<std::string, std::set<std::string>> m_installed;
    /// Raised by every change of a cloud library; the change feed's cursor.
    std::int64_t m_changeCounter = 0;
    std::int64_t m_tokenCounter = 0;
};

} // namespace tarvik::test
