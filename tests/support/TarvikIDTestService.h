#pragma once

#include <nlohmann/json.hpp>

#include <chrono>
#include <condition_variable>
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
/// process. It keeps accounts with rotating tokens, cloud projects with every version, trash,
/// members and links, saved blocks, store items and previews; checks the request proof of
/// every authorised call against the key given at sign-in (the time within the proof window of
/// its own clock, each nonce once); answers with the service's error codes; holds a change-feed
/// request until the libraries change; and logs every request it sees.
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
        /// Answers only once the test calls releaseHeld() (or the service stops): a service
        /// that has not answered yet, for as long as the test needs.
        bool held = false;
    };
    void scriptNext(Scripted answer);

    /// Which requests a rule applies to: of those with the method and a path that the pattern
    /// matches whole, it lets `skip` through and then takes the next `times`.
    struct Match {
        /// Empty: any method.
        std::string method;
        /// A regular expression for the path without the query; empty: any path.
        std::string path;
        int skip = 0;
        int times = 1;
    };
    /// The path pattern of one project ("/v1/cloud/projects/<id>"), for matching downloads
    /// and saves.
    static const char* const anyProject;
    /// The matched requests are refused with the status and the service's error body; a
    /// scripted answer goes first.
    void failRequests(Match match, int status, std::string code, std::string message);
    /// The matched requests get their real answer in two steps: the first `head` bytes of the
    /// body at once, the rest once the test calls releaseHeld(). A transfer under way thus
    /// lasts exactly as long as the test wants, however fast or busy the machine is.
    void holdAnswers(Match match, std::size_t head);
    /// Lets every held answer go on, now and from now on.
    void releaseHeld();
    /// Whether a request for the path (without the query) has arrived.
    bool received(const std::string& path) const;

    /// The service's clock runs this far ahead of the local one: its Date headers and the
    /// proof window follow it.
    void setClockAhead(std::chrono::seconds ahead);
    /// Every answer from now on waits for releaseHeld(): a service that answers only when the
    /// test says, so that a test sees a request under way for as long as it needs.
    void holdResponses();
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
    /// The add-on names the account's session answers carry.
    void setAccountAddons(const std::string& email, std::vector<std::string> names);

    // ---- Cloud projects, changed as another device or the web would ----
    /// A new project of the account with one version; returns its id.
    std::string addProject(const std::string& ownerEmail, const std::string& name,
                           const std::vector<std::uint8_t>& content);
    /// Stores the content as the project's next revision.
    void saveFromElsewhere(const std::string& id, const std::vector<std::uint8_t>& content);
    void renameFromElsewhere(const std::string& id, const std::string& name);
    void trashFromElsewhere(const std::string& id);
    /// Deletes the project for good, with its versions.
    void eraseFromElsewhere(const std::string& id);
    /// Invites the address with the role "read" or "edit" (again: changes the role).
    void shareFromElsewhere(const std::string& id, const std::string& email,
                            const std::string& role);

    /// A project as the service holds it.
    struct CloudState {
        std::string id;
        std::string name;
        std::string ownerEmail;
        std::int64_t revision = 0;
        std::vector<std::uint8_t> content;
        bool trashed = false;
        std::optional<std::string> shareURL;
        std::vector<std::uint8_t> preview;
        /// Newest first.
        std::vector<std::int64_t> revisions;
        nlohmann::json members;
    };
    std::optional<CloudState> project(const std::string& id) const;
    /// The ids of the account's projects (trash included), oldest first.
    std::vector<std::string> projectsOf(const std::string& ownerEmail) const;
    /// The change feed's position: raised by every change of any library.
    std::int64_t changeCounter() const;
    /// How long a change-feed request with the current cursor waits for a change (0.5 s
    /// unless set); it is answered at once when a change comes.
    void setFeedWait(std::chrono::milliseconds wait);

    // ---- Update check ----
    /// The release that "v1/app/ping" names as "latest"; none: the answer has no "latest".
    void setLatestRelease(std::optional<nlohmann::json> release);

    // ---- Store ----
    /// Offers a package (its JSON); the store lists its manifest. A package of an id offered
    /// already replaces it: a new version.
    void addStorePackage(const nlohmann::json& package);

    // ---- Public links, alarm e-mail and boards of the visualisation ----
    /// A viewer's message that the link's next publication answers with.
    void queueOrvaneWrite(const std::string& session, nlohmann::json message);
    /// How many viewers the link's publications report.
    void setOrvaneViewers(const std::string& session, std::int64_t viewers);
    /// The service ends the link: its publications get 410 "session_ended" until it is claimed
    /// again.
    void endOrvaneSession(const std::string& session);
    /// Whether the name is claimed.
    bool hasOrvaneSession(const std::string& session) const;
    /// The alarm e-mails received, oldest first, as their bodies.
    std::vector<nlohmann::json> orvaneAlarmMails() const;
    /// The service stops a registered board's session.
    void pauseOrvaneDevice(const std::string& id);
    /// The board's record as the listing shows it; none when it is not registered.
    std::optional<nlohmann::json> orvaneDevice(const std::string& id) const;
    // ---- Add-ons ----
    /// The bytes "v1/addons/<name>" answers with; none: the service has no such package and
    /// answers 404 "addon_missing".
    void setAddonPackage(const std::string& name, std::optional<std::string> bytes);

    /// Private state and routes, in the files that serve each group of calls.
    struct Account;
    struct SignIn;
    struct Project;
    struct Block;
    struct OrvaneSession;
    struct OrvaneDevice;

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

    struct Rule {
        Match match;
        int seen = 0;
        int status = 0;
        std::string code;
        std::string message;
        std::optional<std::size_t> head;
    };

    std::chrono::system_clock::time_point serviceNow() const;
    /// Answers a request that is scripted, failed by a rule or refused for its proof; sets
    /// `head` when a rule holds the real answer after that many bytes.
    bool intercept(const httplib::Request& request, httplib::Response& response,
                   std::optional<std::size_t>& head);
    /// Blocks until the test releases held answers or the service stops.
    void waitForRelease();
    /// The first rule that takes the request (counting it against every rule that matches);
    /// under the lock.
    Rule* takeRule(const httplib::Request& request);
    /// Raises the change counter and wakes the waiting feed requests; under the lock.
    void changed();
    /// Adds the address with the role, or gives it the role when it is invited; under the lock.
    void invite(Project& project, const std::string& email, const std::string& role);
    /// The project with the id, or a failed test expectation; under the lock.
    Project& projectWithID(const std::string& id) const;
    /// The link with the name, or a failed test expectation; under the lock.
    OrvaneSession& linkNamed(const std::string& session) const;
    std::optional<Deny> checkProof(const httplib::Request& request);
    /// The sign-in whose access token the request carries (checked live by checkProof).
    SignIn* bearerSignIn(const httplib::Request& request);
    static void answer(httplib::Response& response, int status, const nlohmann::json& body);
    static void deny(httplib::Response& response, const Deny& deny);

    void routeAccounts();
    void routeCloud();
    void routeBlocksAndStore();
    void routeOrvane();
    void routeAddons();
    /// The account's profile with its add-ons and installed extensions; m_lock held.
    nlohmann::json userRecord(const Account& account);

    Options m_options;
    std::unique_ptr<TestCertificate> m_certificate;
    std::unique_ptr<httplib::Server> m_server;
    int m_port = 0;
    std::thread m_thread;

    mutable std::mutex m_lock;
    std::vector<Seen> m_seen;
    std::deque<Scripted> m_scripted;
    std::vector<Rule> m_rules;
    std::condition_variable m_changes;
    std::chrono::milliseconds m_feedWait{500};
    bool m_stopping = false;
    bool m_released = false;
    std::chrono::seconds m_ahead{0};
    bool m_holdAll = false;
    std::int64_t m_accessLifetime = 3600;
    std::set<std::string> m_nonces;
    std::vector<std::shared_ptr<Account>> m_accounts;
    std::vector<std::shared_ptr<SignIn>> m_signIns;
    std::vector<std::shared_ptr<Project>> m_projects;
    std::vector<std::shared_ptr<Block>> m_blocks;
    std::vector<std::shared_ptr<OrvaneSession>> m_orvaneSessions;
    std::vector<std::shared_ptr<OrvaneDevice>> m_orvaneDevices;
    std::vector<nlohmann::json> m_orvaneMails;
    std::vector<nlohmann::json> m_storePackages;
    std::map<std::string, std::string> m_addonPackages;
    std::optional<nlohmann::json> m_latestRelease;
    /// Account id -> the ids of the extensions it installed.
    std::map<std::string, std::set<std::string>> m_installed;
    /// Raised by every change of a cloud library; the change feed's cursor.
    std::int64_t m_changeCounter = 0;
    std::int64_t m_tokenCounter = 0;
};

} // namespace tarvik::test
