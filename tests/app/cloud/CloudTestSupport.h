#pragma once

#include "AtomicFile.h"
#include "Base64.h"
#include "app/account/AccountFakes.h"
#include "app/account/AccountTestSupport.h"
#include "cloud/CloudDocuments.h"
#include "cloud/CloudLibrary.h"
#include "service/PlatformDeviceKey.h"
#include "service/SHA256Digest.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

namespace tarvik::test {

using namespace std::chrono_literals;

/// A wall clock the test moves and timers due at absolute times of it.
struct SteppedTimers : AccountTimers {
    std::chrono::system_clock::time_point clock{
        std::chrono::sys_days{std::chrono::year{2026} / 2 / 3} + 14h};
    std::multimap<std::chrono::system_clock::time_point, std::function<void()>> pending;

    std::chrono::system_clock::time_point now() const override { return clock; }
    void after(std::chrono::milliseconds delay, std::function<void()> callback) override {
        pending.emplace(clock + delay, std::move(callback));
    }
    void onWake(std::function<void()>) override {}

    /// Moves the clock on, firing every timer that falls due, in order.
    void advance(std::chrono::milliseconds by) {
        const auto end = clock + by;
        while (!pending.empty() && pending.begin()->first <= end) {
            auto due = pending.begin();
            clock = due->first;
            auto callback = std::move(due->second);
            pending.erase(due);
            callback();
        }
        clock = end;
    }
    /// The delays of the waiting timers from now.
    std::vector<std::chrono::milliseconds> delays() const {
        std::vector<std::chrono::milliseconds> out;
        for (const auto& [when, callback] : pending) {
            out.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(when - clock));
        }
        return out;
    }
};

/// Open documents in memory: each path with its edited flag; records what the library asked.
struct FakeDocuments : CloudDocuments {
    struct Document {
        bool edited = false;
        /// What the document holds; written to its file by an autosave.
        std::string content;
    };
    std::map<QString, Document> open;
    std::vector<QString> reloaded;
    std::vector<QString> closed;
    std::vector<QString> autosaved;

    static QString key(const QString& path) { return QDir::cleanPath(path); }

    bool isOpen(const QString& path) const override { return open.contains(key(path)); }
    bool isEdited(const QString& path) const override {
        const auto found = open.find(key(path));
        return found != open.end() && found->second.edited;
    }
    bool reload(const QString& path) override {
        reloaded.push_back(key(path));
        return isOpen(path);
    }
    void close(const QString& path) override {
        closed.push_back(key(path));
        open.erase(key(path));
    }
    bool autosave(const QString& path) override {
        autosaved.push_back(key(path));
        const auto found = open.find(key(path));
        if (found == open.end()) {
            return false;
        }
        std::ofstream(path.toStdString(), std::ios::binary) << found->second.content;
        found->second.edited = false;
        return true;
    }
    std::optional<QString> openAndShow(const QString& path) override {
        open.try_emplace(key(path));
        return std::nullopt;
    }
};

inline std::string readFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

inline void writeFile(const std::filesystem::path& path, std::string_view bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::vector<std::uint8_t> bytesOf(std::string_view text) {
    return {text.begin(), text.end()};
}

/// The library's way to the test service: requests pass to it, except the n-th request of a
/// kind, which gets a scripted error answer, and every request while `offline`, which goes to
/// a port nothing listens on.
struct ScriptedTransport : HttpTransport {
    struct Rule {
        std::string method;
        /// A part of the URL the request must contain.
        std::string urlPart;
        /// How many matching requests pass before this one fails.
        int skip = 0;
        int status = 500;
        std::string code = "server_error";
        std::string message = "Chyba serveru.";
        /// Instead of failing, the request goes through once the test calls release().
        bool held = false;
        /// Instead of the error, this body answers.
        std::optional<std::string> body;
    };

    std::shared_ptr<const HttpTransport> inner = quickTransport();
    std::string serviceBase;
    std::atomic<bool> offline = false;
    mutable std::mutex lock;
    mutable std::vector<Rule> rules;
    mutable bool released = false;
    mutable std::condition_variable releases;
    /// The target of every request the library made, answered or not.
    mutable std::vector<std::string> targets;

    std::vector<std::string> targetsStartingWith(std::string_view start) const {
        const std::lock_guard guard(lock);
        std::vector<std::string> found;
        for (const auto& target : targets) {
            if (target.starts_with(start)) {
                found.push_back(target);
            }
        }
        return found;
    }

    /// The request after `skip` matching ones gets the error answer.
    void fail(std::string method, std::string urlPart, int skip = 0, int status = 500,
              std::string code = "server_error", std::string message = "Chyba serveru.") {
        const std::lock_guard guard(lock);
        rules.push_back({std::move(method), std::move(urlPart), skip, status, std::move(code),
                         std::move(message), false, std::nullopt});
    }
    /// The next matching request gets this answer instead of the service's.
    void answer(std::string method, std::string urlPart, nlohmann::json body) {
        const std::lock_guard guard(lock);
        rules.push_back(
            {std::move(method), std::move(urlPart), 0, 200, {}, {}, false, body.dump()});
    }
    /// The next matching request reaches the service only once the test calls release(): it
    /// stays under way for exactly as long as the test needs.
    void hold(std::string method, std::string urlPart) {
        const std::lock_guard guard(lock);
        rules.push_back({std::move(method), std::move(urlPart), 0, 0, {}, {}, true, std::nullopt});
    }
    /// Lets every held request go on, now and from now on.
    void release() const {
        {
            const std::lock_guard guard(lock);
            released = true;
        }
        releases.notify_all();
    }

    HttpResult perform(const HttpRequest& request, std::stop_token stop) const override {
        HttpRequest sent = request;
        {
            const std::lock_guard guard(lock);
            targets.push_back("/" + request.url->substr(serviceBase.size()));
        }
        if (offline) {
            const std::string closed =
                "http://127.0.0.1:" + std::to_string(TarvikIDTestService::closedPort()) + "/";
            sent.url = closed + request.url->substr(serviceBase.size());
            return inner->perform(sent, stop);
        }
        {
            std::unique_lock guard(lock);
            for (auto rule = rules.begin(); rule != rules.end(); ++rule) {
                if (request.method.value_or("GET") != rule->method ||
                    request.url->find(rule->urlPart) == std::string::npos) {
                    continue;
                }
                if (rule->skip-- > 0) {
                    continue;
                }
                if (rule->held) {
                    rules.erase(rule);
                    releases.wait(guard, [this] { return released; });
                    guard.unlock();
                    return inner->perform(sent, stop);
                }
                HttpResponse answer{
                    rule->status,
                    {},
                    rule->body.value_or(
                        nlohmann::json{{"error", rule->code}, {"message", rule->message}}.dump())};
                answer.headers.set("Content-Type", "application/json");
                rules.erase(rule);
                return answer;
            }
        }
        return inner->perform(sent, stop);
    }
};

/// An account on the test service, a data folder and a Documents folder of the test's own,
/// and a library over them.
struct CloudFixture : AccountFixture {
    TemporaryDataHome home;
    QTemporaryDir documentsFolder;
    std::shared_ptr<SteppedTimers> steps = std::make_shared<SteppedTimers>();
    FakeDocuments documents;
    /// Paths whose writes fail, as a full disk would make them.
    std::set<std::filesystem::path> failingWrites;
    std::unique_ptr<CloudLibrary> library;

    std::shared_ptr<ScriptedTransport> transport = std::make_shared<ScriptedTransport>();

    CloudFixture(const CloudFixture&) = delete;
    CloudFixture& operator=(const CloudFixture&) = delete;
    /// A request still held goes on, so that no worker waits for ever.
    ~CloudFixture() { transport->release(); }
    CloudFixture() {
        transport->serviceBase = service.baseURL();
        account = std::make_unique<TarvikAccount>(
            TarvikIDClient(service.baseURL(), transport, "linux/0.1", clock), store,
            TarvikIDClient::Device{"install-1", "Počítač", "linux", "0.1", std::nullopt},
            DeviceKeyFactory::platform(), timers);
        rebuild();
    }

    /// A new library over the same folders: what a restart sees.
    void rebuild() {
        library.reset();
        CloudLibrary::Seams seams;
        seams.timers = steps;
        seams.documentsFolder = documentsFolder.path().toStdString();
        seams.writeFile = [this](const std::filesystem::path& path, std::string_view bytes) {
            if (failingWrites.contains(path)) {
                return std::make_error_code(std::errc::no_space_on_device);
            }
            return AtomicFile::write(path, bytes);
        };
        library = std::make_unique<CloudLibrary>(*account, std::move(seams));
        library->setDocuments(documents);
    }
    void signIn(const char* email = "zak@skola.cz", const char* password = "heslo") {
        ASSERT_FALSE(test::signIn(*account, email, password));
    }
    /// The account signs out as an expired sign-in leaves it: without the library knowing.
    void signOutWithoutTheLibrary() {
        account->hooks() = {};
        signOut();
    }
    std::string profileID() const { return account->snapshot().profile->id; }

    /// Runs one step of the library that calls back, and waits for it.
    template <class Start> void await(Start start) {
        bool done = false;
        start([&] { done = true; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 60'000));
    }
    void sync() {
        await([&](auto done) { library->sync(done); });
    }
    void flush() {
        await([&](auto done) { library->flushPending(done); });
    }
    void tick() {
        await([&](auto done) { library->tick(done); });
    }

    /// Creates a project on the service through a client of its own: what another device does.
    CloudLibrary::Project createElsewhere(const std::string& name, std::string_view content) {
        return other().createProject(name, bytesOf(content), otherCredential());
    }
    CloudLibrary::Project saveElsewhere(const std::string& id, std::string_view content) {
        const auto current = other().downloadProject(id, otherCredential());
        return other().saveProject(id, bytesOf(content), current.project.revision,
                                   otherCredential());
    }
    void deleteElsewhere(const std::string& id, bool permanently) {
        other().deleteProject(id, permanently, otherCredential());
    }

    /// A local copy of the project as opening it makes one.
    void copyLocally(const CloudLibrary::Project& project, std::string_view content) {
        library->writeLocalCopy(project, bytesOf(content));
    }
    /// How many requests of the method went to a target that contains the part.
    std::size_t requestCount(const std::string& method, const std::string& part) const {
        std::size_t n = 0;
        for (const auto& seen : service.requests()) {
            n += seen.method == method && seen.target.find(part) != std::string::npos ? 1 : 0;
        }
        return n;
    }

    std::filesystem::path localPath(const std::string& id) const {
        return CloudLibrary::cloudFolder() / library->index().at(id).file.toStdString();
    }
    QString localFile(const std::string& id) const {
        return QString::fromStdString(localPath(id).string());
    }

private:
    TarvikIDClient& other() { return client; }
    /// A second sign-in of the same account, as another computer holds it.
    const TarvikIDCredential& otherCredential() {
        if (!m_other) {
            const DeviceKeyPtr key = PlatformDeviceKey::make();
            m_other = TarvikIDCredential{
                client
                    .login("zak@skola.cz", "heslo",
                           {"install-2", "Jiný počítač", "linux", "0.1", std::nullopt}, key)
                    .accessToken,
                key};
        }
        return *m_other;
    }
    std::optional<TarvikIDCredential> m_other;
};

} // namespace tarvik::test
