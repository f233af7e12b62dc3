/*
 * Holds the main-thread state of the account (snapshot, notice, syncing flag) and runs the
 * session's blocking calls in the background. Each outcome comes back to this object, which stores
 * the new snapshot, signals the change and runs the hooks before it calls the caller's callback.
 * Background checks chain themselves: a first one after the start, then a pass an hour after the
 * last one ended. Sign-out is a sequence of its own: flush, move unsent copies aside, reset the
 * cloud library, then end the session. Hooks must be installed before the start to see the first
 * snapshot.
 */
#include "account/TarvikAccount.h"

#include "Version.h"
#include "account/AccountFile.h"
#include "account/DeviceModelName.h"
#include "shell/KeychainSecretStore.h"
#include "account/SystemAccountTimers.h"
#include "ai/TarvikAI.h"
#include "service/CurlTransport.h"
#include "settings/SettingsStore.h"

#include <QCoreApplication>

#include <random>

namespace tarvik {

namespace {

using namespace std::chrono_literals;

// The first check waits a little, so that it does not compete with the program's start.
std::chrono::milliseconds firstCheckDelay() {
    std::random_device seed;
    std::mt19937 engine(seed());
    return std::chrono::milliseconds(std::uniform_int_distribution<int>(2000, 6000)(engine));
}

// Spaces and tabs only: a line break in the field is the user's own and stays.
QString trimmedEmail(const QString& email) {
    const auto blank = [](QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; };
    qsizetype start = 0;
    qsizetype end = email.size();
    while (start < end && blank(email[start])) {
        ++start;
    }
    while (end > start && blank(email[end - 1])) {
        --end;
    }
    return email.mid(start, end - start);
}

} // namespace

// The application object must exist before the first call, as it becomes the parent that deletes
// the account. The timers get no QObject parent, because the shared pointer already owns them and
// a second owner would delete them twice.
TarvikAccount& TarvikAccount::shared() {
    static TarvikAccount* account = [] {
        SettingsStore& settings = SettingsStore::shared();
        TarvikIDClient client(TarvikIDClient::baseURL(settings), std::make_shared<CurlTransport>(),
                              TarvikIDClient::clientApp());
        TarvikIDClient::Device device{TarvikAI::installID(settings), deviceModelName(), "linux",
                                      kAppShortVersion, std::nullopt};
        auto* timers = new SystemAccountTimers;
        auto* made = new TarvikAccount(
            std::move(client),
            std::make_shared<AccountFile>(std::make_shared<KeychainSecretStore>()),
            std::move(device), DeviceKeyFactory::platform(), std::shared_ptr<AccountTimers>(timers),
            QCoreApplication::instance());
        return made;
    }();
    return *account;
}

// The client is copied into its member before the session takes the parameter by move, and the
// clock lambda copies the timers before they are moved. Both rely on the order in which the header
// declares the members, as does the snapshot, which is read from the finished session.
TarvikAccount::TarvikAccount(TarvikIDClient client, std::shared_ptr<TarvikIDStore> store,
                             TarvikIDClient::Device device, DeviceKeyFactory deviceKeys,
                             std::shared_ptr<AccountTimers> timers, QObject* parent)
    : QObject(parent), m_client(client),
      m_session(std::make_shared<TarvikIDSession>(std::move(client), std::move(store),
                                                  std::move(device), std::move(deviceKeys),
                                                  [timers] { return timers->now(); })),
      m_timers(std::move(timers)), m_snapshot(m_session->initialSnapshot()) {}

TarvikAccount::~TarvikAccount() = default;

// An exception_ptr can only be inspected by throwing it again, so the type is told apart by the
// catch clauses. A null pointer, which means no failure, gives none.
std::optional<TarvikIDError> TarvikAccount::serviceError(const std::exception_ptr& error) {
    if (!error) {
        return std::nullopt;
    }
    try {
        std::rethrow_exception(error);
    } catch (const TarvikIDError& serviceError) {
        return serviceError;
    } catch (...) {
        return std::nullopt;
    }
}

QString TarvikAccount::errorMessage(const std::exception_ptr& error) {
    if (!error) {
        return {};
    }
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& failure) {
        return QString::fromUtf8(failure.what());
    } catch (...) {
        return QStringLiteral("Neznámá chyba.");
    }
}

// An equal value ends here, so repeated checks with the same result signal nothing. The old state
// is compared before it is overwritten, and the new one is stored before the signal, so listeners
// already read it. Add-ons are updated before the account hook runs; that hook is skipped when,
// say, only the last sync time differs.
void TarvikAccount::setSnapshot(const Snapshot& value) {
    if (value == m_snapshot) {
        return;
    }
    const bool wasSignedIn = m_snapshot.isSignedIn();
    const bool extensionsChanged = value.extensions != m_snapshot.extensions;
    m_snapshot = value;
    emit snapshotChanged();
    if (m_hooks.updateAddons) {
        m_hooks.updateAddons(m_snapshot);
    }
    if ((wasSignedIn != m_snapshot.isSignedIn() || extensionsChanged) &&
        m_hooks.accountDidChange) {
        m_hooks.accountDidChange();
    }
}

void TarvikAccount::setNotice(const std::optional<QString>& value) {
    if (value != m_notice) {
        m_notice = value;
        emit noticeChanged();
    }
}

void TarvikAccount::setSyncing(bool value) {
    if (value != m_syncing) {
        m_syncing = value;
        emit syncingChanged();
    }
}

void TarvikAccount::start() {
    if (m_started) {
        return;
    }
    m_started = true;
    // The snapshot loaded at construction never went through the setter, so the add-ons learn of
    // it here.
    if (m_hooks.updateAddons) {
        m_hooks.updateAddons(m_snapshot);
    }
    const QPointer<TarvikAccount> self(this);
    m_timers->after(firstCheckDelay(), [self] {
        if (self) {
            self->refreshIfStale(0, [self] {
                if (self) {
                    self->scheduleHourlyPass();
                }
            });
        }
    });
    m_timers->onWake([self] {
        if (self) {
            self->refreshIfStale(3600);
        }
    });
}

// The next pass is set only once both checks have called back, so passes never overlap. The chain
// goes on when signed out or after a failed check too, because refreshIfStale calls back on each
// of its paths.
void TarvikAccount::scheduleHourlyPass() {
    const QPointer<TarvikAccount> self(this);
    // A check six hours old first, then the hourly one, as each pass of the loop does.
    m_timers->after(3600s, [self] {
        if (!self) {
            return;
        }
        self->refreshIfStale(21600, [self] {
            if (!self) {
                return;
            }
            self->refreshIfStale(0, [self] {
                if (self) {
                    self->scheduleHourlyPass();
                }
            });
        });
    });
}

// Takes the session's own snapshot first, as it may have changed since the last outcome. With
// maxAge 3600, an age of 3599 s skips the check and 3600 s runs it; an account that has never
// synced counts as stale.
void TarvikAccount::refreshIfStale(double maxAge, std::function<void()> done) {
    setSnapshot(m_session->snapshot());
    const auto finish = [done] {
        if (done) {
            done();
        }
    };
    if (!m_snapshot.isSignedIn()) {
        finish();
        return;
    }
    bool stale = true;
    if (m_snapshot.lastSync) {
        const double age =
            std::chrono::duration<double>(m_timers->now() - *m_snapshot.lastSync).count();
        // A check dated in the future never counts as old.
        stale = age >= 0 && age >= maxAge;
    }
    if (!stale) {
        finish();
        return;
    }
    refresh([finish](Outcome<Done>) { finish(); });
}

void TarvikAccount::refresh(Callback<Done> done) {
    const auto finish = [done](Outcome<Done> outcome) {
        if (done) {
            done(std::move(outcome));
        }
    };
    // One check at a time: a caller that comes during another gets success without waiting for its
    // result.
    if (!m_snapshot.isSignedIn() || m_syncing) {
        finish({Done{}, nullptr});
        return;
    }
    setSyncing(true);
    runInBackground(
        this, [session = m_session](std::stop_token stop) { return session->refresh(stop); },
        [this, finish](Outcome<Snapshot> outcome) {
            if (outcome.ok()) {
                setSnapshot(*outcome.value);
                // The flag drops after the snapshot is set and before the callback, so the
                // callback may start another check.
                setSyncing(false);
                finish({Done{}, nullptr});
                return;
            }
            if (const auto error = serviceError(outcome.error)) {
                // A refused renewal has already forgotten the session: this shows it.
                setSnapshot(m_session->snapshot());
                if (error->isUnauthorized()) {
                    setNotice(QString::fromUtf8(kRefusedRenewal));
                }
            }
            setSyncing(false);
            finish({std::nullopt, outcome.error});
        });
}

// The notice of an earlier session goes at once. The email is trimmed, the password is sent as
// typed, and a failure leaves the snapshot as it was.
void TarvikAccount::signIn(const QString& email, const QString& password, Callback<Done> done) {
    setNotice(std::nullopt);
    runInBackground(
        this,
        [session = m_session, email = trimmedEmail(email).toStdString(),
         password = password.toStdString()](std::stop_token stop) {
            return session->signIn(email, password, stop);
        },
        [this, done](Outcome<Snapshot> outcome) {
            if (outcome.ok()) {
                setSnapshot(*outcome.value);
            }
            if (done) {
                done({outcome.ok() ? std::optional<Done>(Done{}) : std::nullopt, outcome.error});
            }
        });
}

void TarvikAccount::signOut(std::function<void()> done) {
    if (m_signingOut) {
        // The one running says where the unsent cloud copies went; a second run would find
        // nothing to move and clear that notice.
        if (done) {
            m_signingOut->push_back(std::move(done));
        }
        return;
    }
    // From here the engaged optional marks a running sign-out, even when nobody waits for it and
    // the list is empty.
    m_signingOut.emplace();
    if (done) {
        m_signingOut->push_back(std::move(done));
    }
    const QPointer<TarvikAccount> self(this);
    const auto afterFlush = [self] {
        if (!self) {
            return;
        }
        std::optional<QString> folder;
        // Unsent copies are moved before the reset, which forgets the library they belong to. The
        // session is ended last, so the flush still runs while it is signed in.
        if (self->m_hooks.moveUnsentAside) {
            folder = self->m_hooks.moveUnsentAside();
        }
        if (self->m_hooks.resetCloud) {
            self->m_hooks.resetCloud();
        }
        self->finishSignOut(folder);
    };
    if (m_hooks.flushPending) {
        m_hooks.flushPending(afterFlush);
    } else {
        afterFlush();
    }
}

void TarvikAccount::finishSignOut(const std::optional<QString>& unsentFolder) {
    runInBackground(
        this, [session = m_session](std::stop_token stop) { return session->signOut(stop); },
        [this, unsentFolder](Outcome<Snapshot> outcome) {
            setSnapshot(outcome.ok() ? *outcome.value : m_session->snapshot());
            if (unsentFolder) {
                setNotice(QStringLiteral(
                              "Některé změny cloudových projektů se nestihly odeslat – jsou ve "
                              "složce %1.")
                              .arg(*unsentFolder));
            } else {
                setNotice(std::nullopt);
            }
            // The list is taken out and the marker cleared before the callbacks run, so one that
            // calls signOut starts a new run and does not grow the list being walked.
            const auto waiting = std::move(*m_signingOut);
            m_signingOut.reset();
            for (const auto& callback : waiting) {
                callback();
            }
        });
}

// On a service error the snapshot and notice are set before the callback, so the caller already
// finds the account's new state. Unlike in refresh, the callback must not be empty.
void TarvikAccount::credential(Callback<TarvikIDCredential> done) {
    runInBackground(
        this, [session = m_session](std::stop_token stop) { return session->credential(stop); },
        [this, done](Outcome<TarvikIDCredential> outcome) {
            if (!outcome.ok()) {
                if (const auto error = serviceError(outcome.error)) {
                    setSnapshot(m_session->snapshot());
                    if (error->isUnauthorized()) {
                        setNotice(QString::fromUtf8(kRefusedCredential));
                    }
                }
            }
            done(std::move(outcome));
        });
}

// Two background steps: the credential is fetched first, and the request runs only if that
// succeeded. Otherwise the callback gets the credential's error.
void TarvikAccount::aiUsage(Callback<TarvikIDClient::AIUsage> done) {
    authorised<TarvikIDClient::AIUsage>(
        [](const TarvikIDClient& client, const TarvikIDCredential& credential,
           std::stop_token stop) { return client.aiUsage(credential, stop); },
        std::move(done));
}

void TarvikAccount::aiModels(Callback<std::vector<TarvikIDClient::AIModelChoice>> done) {
    authorised<std::vector<TarvikIDClient::AIModelChoice>>(
        [](const TarvikIDClient& client, const TarvikIDCredential& credential,
           std::stop_token stop) { return client.aiModels(credential, stop); },
        std::move(done));
}

} // namespace tarvik
