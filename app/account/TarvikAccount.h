#pragma once

#include "account/BackgroundCall.h"
#include "service/TarvikIDSession.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

namespace tarvik {

class AccountTimers;

/// The program's one view of the user's Tarvik ID account: publishes the session's snapshot,
/// whether a check runs and a notice for the sign-in view, keeps the session fresh in the
/// background, and hands out the credential of every authorised call, so that a refused
/// session is shown as signed out at once. Main thread only; the session's blocking calls run
/// on the thread pool and their outcomes come back here.
class TarvikAccount : public QObject {
    Q_OBJECT

public:
    using Snapshot = TarvikIDSession::Snapshot;
    template <class T> using Callback = std::function<void(Outcome<T>)>;

    /// What the neighbouring features do on the account's changes; each may stay empty until
    /// its feature installs it.
    struct Hooks {
        /// Brings the add-ons into line with the account.
        std::function<void(const Snapshot&)> updateAddons;
        /// After the user signed in or out, or the account's extensions changed.
        std::function<void()> accountDidChange;
        /// Uploads what the cloud library still has to send, then calls back.
        std::function<void(std::function<void()>)> flushPending;
        /// The folder that received the cloud copies still unsent, none when there were none.
        std::function<std::optional<QString>()> moveUnsentAside;
        /// Forgets the account's cloud library.
        std::function<void()> resetCloud;
    };

    static constexpr const char* kRefusedRenewal =
        "Přihlášení skončilo (odhlášení na webu, změna hesla nebo smazání zařízení). "
        "Přihlas se znovu.";
    static constexpr const char* kRefusedCredential = "Přihlášení skončilo. Přihlas se znovu.";

    /// The program's account, built on first use from the stored session.
    static TarvikAccount& shared();

    /// Reads the stored session at once; sends nothing.
    TarvikAccount(TarvikIDClient client, std::shared_ptr<TarvikIDStore> store,
                  TarvikIDClient::Device device, DeviceKeyFactory deviceKeys,
                  std::shared_ptr<AccountTimers> timers, QObject* parent = nullptr);
    ~TarvikAccount() override;

    /// The service's error in a failure, none for other failures.
    static std::optional<TarvikIDError> serviceError(const std::exception_ptr& error);
    /// The Czech text of a failure for the user.
    static QString errorMessage(const std::exception_ptr& error);

    const Snapshot& snapshot() const { return m_snapshot; }
    bool signedIn() const { return m_snapshot.isSignedIn(); }
    /// A changed value runs the add-on and extension hooks.
    void setSnapshot(const Snapshot& value);
    bool syncing() const { return m_syncing; }
    const std::optional<QString>& notice() const { return m_notice; }
    void setNotice(const std::optional<QString>& value);
    const TarvikIDClient& client() const { return m_client; }
    Hooks& hooks() { return m_hooks; }

    /// Starts the background checks: 2 to 6 s from now, then hourly, and after a wake when the
    /// last check is an hour old. Once; later calls do nothing.
    void start();

    void signIn(const QString& email, const QString& password, Callback<Done> done = {});
    /// Never fails; a sign-out while one runs joins it.
    void signOut(std::function<void()> done = {});
    /// Checks the session now; signed out, or while a check runs, it reports success at once.
    void refresh(Callback<Done> done = {});
    /// Checks the session when the last check is at least maxAge seconds old.
    void refreshIfStale(double maxAge, std::function<void()> done = {});
    void credential(Callback<TarvikIDCredential> done);

    /// Runs one authorised call on the thread pool with a fresh credential; the call's own
    /// failure is passed on unchanged. The call passes the stop token on to its transfers.
    template <class Result>
    void authorised(
        std::function<Result(const TarvikIDClient&, const TarvikIDCredential&, std::stop_token)>
            call,
        Callback<Result> done) {
        credential([this, call = std::move(call),
                    done = std::move(done)](Outcome<TarvikIDCredential> credential) mutable {
            if (!credential.ok()) {
                done({std::nullopt, credential.error});
                return;
            }
            runInBackground(
                this,
                [client = m_client, call = std::move(call), value = std::move(*credential.value)](
                    std::stop_token stop) { return call(client, value, stop); },
                std::move(done));
        });
    }
    void aiUsage(Callback<TarvikIDClient::AIUsage> done);
    void aiModels(Callback<std::vector<TarvikIDClient::AIModelChoice>> done);

signals:
    void snapshotChanged();
    void syncingChanged();
    void noticeChanged();

private:
    void setSyncing(bool value);
    void scheduleHourlyPass();
    void finishSignOut(const std::optional<QString>& unsentFolder);

    const TarvikIDClient m_client;
    const std::shared_ptr<TarvikIDSession> m_session;
    const std::shared_ptr<AccountTimers> m_timers;
    Hooks m_hooks;
    Snapshot m_snapshot;
    bool m_syncing = false;
    std::optional<QString> m_notice;
    bool m_started = false;
    /// Who waits for the sign-out that runs; none while none runs.
    std::optional<std::vector<std::function<void()>>> m_signingOut;
};

} // namespace tarvik
