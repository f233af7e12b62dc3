#pragma once

#include "Ed25519.h"
#include "service/TarvikIDSession.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tarvik {

struct AddonPackage;
class SettingsStore;
class TarvikAccount;
class TarvikAddon;

/// The add-ons of the signed-in account: follows every snapshot of the account, drops the
/// add-ons it no longer lists, tidies the package cache and loads the listed ones that are
/// missing, each from its cached package or from the service. A package's library runs only
/// once its signature, platform, program version, size and digest have passed and once the
/// user has allowed the add-on. At most one load task at a time; a change that comes while one
/// runs is taken up when it ends. Failures leave their Czech text in problem(). Main thread only.
class Addons : public QObject {
    Q_OBJECT

public:
    using Snapshot = TarvikIDSession::Snapshot;
    using Clock = std::function<std::chrono::system_clock::time_point()>;
    /// Asks the user whether the add-on may run; the answer comes later, on the main thread.
    using Ask = std::function<void(const std::string& name, std::function<void(bool)> answer)>;

    /// The names the user allowed, as a JSON array text; forgotten at sign-out.
    static constexpr const char* kAllowedKey = "TarvikAddonsAllowed";

    /// Everything the manager works with; tests give their own.
    struct Setup {
        TarvikAccount* account = nullptr;
        SettingsStore* settings = nullptr;
        /// The package cache; made when the first package is written.
        std::filesystem::path folder;
        std::string appVersion;
        std::string platform;
        Ed25519Keys keys;
        Clock now;
        Ask ask;
    };

    explicit Addons(Setup setup, QObject* parent = nullptr);
    ~Addons() override;

    /// The program's manager, on the shared account, created on first use.
    static Addons& shared();

    const std::map<std::string, std::shared_ptr<TarvikAddon>>& loaded() const { return m_loaded; }
    std::int64_t generation() const { return m_generation; }
    const std::optional<QString>& problem() const { return m_problem; }
    bool running() const { return m_running; }
    bool again() const { return m_again; }
    const std::filesystem::path& folder() const { return m_setup.folder; }
    std::filesystem::path packageFile(const std::string& name) const;

    /// The names of the list that may be used (AddonPackage::isValidName), in list order.
    static std::vector<std::string> validNames(const std::vector<std::string>& list);

    /// Brings the add-ons into line with the account's snapshot.
    void update(const Snapshot& snapshot);
    /// Deletes the cached packages of every other name.
    void prune(const std::set<std::string>& keeping);

signals:
    void loadedChanged();
    void generationChanged();
    void problemChanged();
    /// A load task ended.
    void taskFinished();

private:
    void setProblem(const std::optional<QString>& value);
    void bumpGeneration();
    std::set<std::string> allowed() const;
    void setAllowed(const std::set<std::string>& names);

    /// Whether the account's snapshot of this moment lists the add-on.
    bool listedNow(const std::string& name) const;
    /// The load task over the names from `next` on.
    void load(std::vector<std::string> names, std::size_t next);
    void loadOne(const std::string& name, std::function<void()> done);
    void fetchPackage(const std::string& name, std::function<void()> done);
    /// Checks the package, loads its library and registers the add-on.
    void install(const std::string& name, const AddonPackage& package);
    void fail(const std::string& name, const std::exception_ptr& error);

    Setup m_setup;
    std::map<std::string, std::shared_ptr<TarvikAddon>> m_loaded;
    std::int64_t m_generation = 0;
    std::optional<QString> m_problem;
    bool m_running = false;
    bool m_again = false;
    /// Names the user said no to; asked again only in the next run.
    std::set<std::string> m_refused;
};

} // namespace tarvik
