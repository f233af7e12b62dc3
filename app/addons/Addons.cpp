// The add-on manager's state, its following of the account and the package cache.
#include "addons/Addons.h"

#include "AppData.h"
#include "Version.h"
#include "account/SystemAccountTimers.h"
#include "account/TarvikAccount.h"
#include "addons/AddonConsent.h"
#include "addons/TarvikAddon.h"
#include "extensions/AddonPackage.h"
#include "settings/SettingsStore.h"

#include <QCoreApplication>

#include <nlohmann/json.hpp>

#include <algorithm>

namespace tarvik {

namespace {

// packageFile appends this ending and prune cuts it off again to get the name back, so both must
// go on using the same one.
constexpr std::string_view kPackageEnding = ".pkg";

} // namespace

// Nothing is loaded here; the first call of update starts the work.
Addons::Addons(Setup setup, QObject* parent) : QObject(parent), m_setup(std::move(setup)) {}

Addons::~Addons() = default;

// The lambda runs on the first call alone. The manager gets the application object as its parent
// and is deleted with it, so the returned reference must not be used after that.
Addons& Addons::shared() {
    static Addons* manager = [] {
        Setup setup;
        setup.account = &TarvikAccount::shared();
        setup.settings = &SettingsStore::shared();
        setup.folder = appDataLocation() / "Addons";
        setup.appVersion = kAppShortVersion;
        setup.platform = AddonPackage::platform();
        setup.keys = AddonPackage::builtInKeys();
        setup.now = [] { return std::chrono::system_clock::now(); };
        setup.ask = AddonConsent::ask;
        return new Addons(std::move(setup), QCoreApplication::instance());
    }();
    return *manager;
}

std::filesystem::path Addons::packageFile(const std::string& name) const {
    return m_setup.folder / (name + std::string(kPackageEnding));
}

// Duplicates stay in the result; update removes them by turning the list into a set.
std::vector<std::string> Addons::validNames(const std::vector<std::string>& list) {
    std::vector<std::string> names;
    std::ranges::copy_if(list, std::back_inserter(names), AddonPackage::isValidName);
    return names;
}

// Setting the same value again emits nothing, so a failure that repeats with the same text is
// signalled once. An empty value clears the problem.
void Addons::setProblem(const std::optional<QString>& value) {
    if (value != m_problem) {
        m_problem = value;
        emit problemChanged();
    }
}

void Addons::bumpGeneration() {
    ++m_generation;
    emit generationChanged();
}

// A missing setting counts as "[]". Text that is not JSON parses to a discarded value instead of
// throwing; that is no array, so nothing is allowed and loadOne asks again. Elements that are not
// strings are skipped: ["a", 3, "b"] gives a and b.
std::set<std::string> Addons::allowed() const {
    const std::optional<std::string> text = m_setup.settings->stringValue(kAllowedKey);
    const nlohmann::json list = nlohmann::json::parse(text.value_or("[]"), nullptr, false);
    std::set<std::string> names;
    if (list.is_array()) {
        for (const nlohmann::json& name : list) {
            if (name.is_string()) {
                names.insert(name.get<std::string>());
            }
        }
    }
    return names;
}

// The stored text is replaced as a whole, so a caller adds to what allowed() returns, as loadOne
// does.
void Addons::setAllowed(const std::set<std::string>& names) {
    (void)m_setup.settings->set(kAllowedKey, nlohmann::json(names).dump());
}

void Addons::update(const Snapshot& snapshot) {
    const bool signedIn = snapshot.isSignedIn();
    const std::vector<std::string> listed =
        signedIn ? validNames(snapshot.addons) : std::vector<std::string>{};
    // Empty when signed out, which makes the loop below drop every loaded add-on.
    const std::set<std::string> wanted(listed.begin(), listed.end());

    if (!signedIn) {
        prune({});
        (void)m_setup.settings->remove(kAllowedKey);
    } else if (snapshot.lastSync) {
        // Only a list the service gave just now is trusted to say what the cache may drop; a
        // sync that lies in the future says nothing about now.
        const auto age = m_setup.now() - *snapshot.lastSync;
        // An age of 0 to just under 60 seconds prunes; exactly 60 seconds or a negative age leaves
        // the cache alone.
        if (age >= std::chrono::seconds(0) && age < std::chrono::seconds(60)) {
            prune(wanted);
        }
    }

    // The dropped add-ons are released only once the panels have let go of the views they
    // made: a view may reach its add-on up to its own end.
    std::vector<std::shared_ptr<TarvikAddon>> dropped;
    for (auto entry = m_loaded.begin(); entry != m_loaded.end();) {
        if (wanted.contains(entry->first)) {
            ++entry;
        } else {
            // The pointer is moved out first, so erasing the entry does not release the add-on
            // yet.
            dropped.push_back(std::move(entry->second));
            entry = m_loaded.erase(entry);
        }
    }
    if (!dropped.empty()) {
        // The signals go out when m_loaded no longer holds the dropped add-ons but before the
        // references in dropped are given up.
        bumpGeneration();
        emit loadedChanged();
        dropped.clear();
    }

    std::vector<std::string> missing;
    for (const std::string& name : wanted) {
        if (!m_loaded.contains(name) && !m_refused.contains(name)) {
            missing.push_back(name);
        }
    }
    if (missing.empty() || !signedIn) {
        return;
    }
    if (m_running) {
        // However many changes come during a task, one flag is enough: load calls update again at
        // its end with the snapshot of that moment.
        m_again = true;
        return;
    }
    // Set before the call, because load can finish within it when the packages are cached and
    // allowed, and then it has already reset the flag.
    m_running = true;
    load(std::move(missing), 0);
}

// The names in keeping come without the ending: "abc.pkg" has 7 characters, 4 are cut off, and
// "abc" is looked up. Files with another ending are left alone.
void Addons::prune(const std::set<std::string>& keeping) {
    // Best effort, and never a throw: a listing that fails halfway simply ends there.
    std::error_code error;
    for (std::filesystem::directory_iterator entry(m_setup.folder, error), end;
         !error && entry != end; entry.increment(error)) {
        const std::string file = entry->path().filename().string();
        if (file.ends_with(kPackageEnding) &&
            !keeping.contains(file.substr(0, file.size() - kPackageEnding.size()))) {
            // A separate error variable, so that a file that cannot be deleted does not end the
            // loop.
            std::error_code ignored;
            std::filesystem::remove(entry->path(), ignored);
        }
    }
}

} // namespace tarvik
