// The add-on manager's load task: consent, the cached or downloaded package, its checks, the
// loader and the registration, name after name.
#include "addons/Addons.h"

#include "FileBytes.h"
#include "PrivateFile.h"
#include "account/TarvikAccount.h"
#include "addons/AddonLoader.h"
#include "addons/TarvikAddon.h"
#include "extensions/AddonPackage.h"

#include <QPointer>

namespace tarvik {

namespace {

// The cached package when it can be read and was made for this program version; a package
// that is too large is not even read.
std::optional<AddonPackage> cachedPackage(const std::filesystem::path& file,
                                          const std::string& appVersion) {
    std::error_code error;
    const auto size = std::filesystem::file_size(file, error);
    if (error || size > static_cast<std::uintmax_t>(AddonPackage::maxPackageBytes)) {
        return std::nullopt;
    }
    std::string bytes;
    if (FileBytes::read(file, bytes)) {
        return std::nullopt;
    }
    try {
        AddonPackage package = AddonPackage::read(bytes);
        if (package.header.appVersion == appVersion) {
            return package;
        }
    } catch (const AddonPackageError&) {
    }
    return std::nullopt;
}

} // namespace

void Addons::load(std::vector<std::string> names, std::size_t next) {
    if (next == names.size()) {
        m_running = false;
        emit taskFinished();
        if (m_again) {
            m_again = false;
            update(m_setup.account->snapshot());
        }
        return;
    }
    const std::string name = names[next];
    const QPointer<Addons> self(this);
    loadOne(name, [self, names = std::move(names), next]() mutable {
        if (self) {
            self->load(std::move(names), next + 1);
        }
    });
}

bool Addons::listedNow(const std::string& name) const {
    const Snapshot& now = m_setup.account->snapshot();
    const std::vector<std::string> listed = validNames(now.addons);
    return now.isSignedIn() && std::ranges::find(listed, name) != listed.end();
}

void Addons::loadOne(const std::string& name, std::function<void()> done) {
    if (allowed().contains(name)) {
        fetchPackage(name, std::move(done));
        return;
    }
    const QPointer<Addons> self(this);
    m_setup.ask(name, [self, name, done = std::move(done)](bool allow) mutable {
        if (!self) {
            return;
        }
        if (!self->listedNow(name)) {
            done();
            return;
        }
        if (!allow) {
            self->m_refused.insert(name);
            done();
            return;
        }
        std::set<std::string> names = self->allowed();
        names.insert(name);
        self->setAllowed(names);
        self->fetchPackage(name, std::move(done));
    });
}

void Addons::fetchPackage(const std::string& name, std::function<void()> done) {
    const std::filesystem::path file = packageFile(name);
    if (const std::optional<AddonPackage> cached = cachedPackage(file, m_setup.appVersion)) {
        install(name, *cached);
        done();
        return;
    }
    const QPointer<Addons> self(this);
    m_setup.account->authorised<std::string>(
        [name](const TarvikIDClient& client, const TarvikIDCredential& credential,
               std::stop_token stop) {
            return client.addonPackage(name, TarvikIDClient::Bearer{credential}, stop);
        },
        [self, name, file, done = std::move(done)](Outcome<std::string> outcome) {
            if (!self) {
                return;
            }
            if (!outcome.ok()) {
                self->fail(name, outcome.error);
                done();
                return;
            }
            // The cache keeps what came even when it cannot be used: the checks below delete
            // a bad one, and a failed write leaves the bytes in hand usable all the same.
            (void)PrivateFile::writeAtomically(*outcome.value, file);
            try {
                self->install(name, AddonPackage::read(*outcome.value));
            } catch (...) {
                self->fail(name, std::current_exception());
            }
            done();
        });
}

void Addons::install(const std::string& name, const AddonPackage& package) {
    try {
        const std::string& library =
            package.checkedLibrary(name, m_setup.keys, m_setup.platform, m_setup.appVersion);
        // The account may have let go of the add-on while its package came: no code of an
        // add-on the account does not list runs.
        if (!listedNow(name)) {
            return;
        }
        m_loaded[name] = AddonLoader::load(library, name);
    } catch (...) {
        fail(name, std::current_exception());
        return;
    }
    bumpGeneration();
    emit loadedChanged();
    setProblem(std::nullopt);
}

void Addons::fail(const std::string& name, const std::exception_ptr& error) {
    if (const std::optional<TarvikIDError> service = TarvikAccount::serviceError(error);
        service && (service->code == "addon_missing" || service->code == "offline")) {
        setProblem(QString::fromStdString(service->message));
        return;
    }
    try {
        std::rethrow_exception(error);
    } catch (const AddonPackageError&) {
        std::error_code ignored;
        std::filesystem::remove(packageFile(name), ignored);
    } catch (...) {
    }
    setProblem(QStringLiteral("Doplněk ") + QString::fromStdString(name) +
               QStringLiteral(" se nepodařilo načíst: ") + TarvikAccount::errorMessage(error));
}

} // namespace tarvik
