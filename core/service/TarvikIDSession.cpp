/*
 * Keeps one account signed in: it restores the saved record at construction, hands out credentials
 * and renews the access token when it runs low. m_lock guards the saved record, key, access token
 * and running renewal, and is released around every service call. Since the state can change
 * during a call, a renewal compares the refresh token it used with the one now saved before
 * applying its answer. Concurrent callers of refresh share one renewal through a future. Changes
 * end in persist, which writes the record or removes it.
 */
#include "service/TarvikIDSession.h"

#include "Base64.h"
#include "JsonFields.h"

#include <openssl/crypto.h>

namespace tarvik {

namespace {

// Status 401 makes isUnauthorized() true, so callers can treat a missing sign-in like a refused
// token.
TarvikIDError signedOut(const char* message) {
    return {401, "signed_out", message};
}

} // namespace

TarvikIDSession::Saved TarvikIDSession::Saved::fromJson(const nlohmann::json& json) {
    Saved saved{.refreshToken = JsonFields::requiredString(json, "refreshToken"),
                .profile =
                    TarvikIDClient::Profile::fromJson(JsonFields::requiredMember(json, "profile")),
                .lastSync = ServiceJson::optionalDate(json, "lastSync"),
                .deviceKey = std::nullopt};
    // A missing key is accepted here and dealt with by the constructor, but a key that is present
    // and not valid Base64 rejects the whole record.
    if (const auto key = JsonFields::optionalString(json, "deviceKey")) {
        saved.deviceKey = base64DecodeStrict(*key);
        if (!saved.deviceKey) {
            throw JsonFieldError("deviceKey is not Base64");
        }
    }
    return saved;
}

nlohmann::ordered_json TarvikIDSession::Saved::toJson() const {
    nlohmann::ordered_json json = {{"refreshToken", refreshToken}, {"profile", profile.toJson()}};
    ServiceJson::putDate(json, "lastSync", lastSync);
    if (deviceKey) {
        json["deviceKey"] = base64Encode(std::span<const std::uint8_t>(*deviceKey));
    }
    return json;
}

TarvikIDSession::TarvikIDSession(TarvikIDClient client, std::shared_ptr<TarvikIDStore> store,
                                 TarvikIDClient::Device device, DeviceKeyFactory deviceKeys,
                                 Clock clock)
    : m_client(std::move(client)), m_store(std::move(store)), m_device(std::move(device)),
      m_deviceKeys(std::move(deviceKeys)), m_clock(std::move(clock)) {
    // No other thread can reach the object yet, so the constructor reads and changes the state
    // without the lock.
    if (const std::optional<std::string> bytes = m_store->load()) {
        try {
            m_saved = Saved::fromJson(nlohmann::json::parse(*bytes));
        } catch (const std::exception&) {
            m_saved.reset(); // unreadable: stays in the store until a sign-in replaces it
        }
    }
    if (m_saved && m_saved->deviceKey) {
        m_key = m_deviceKeys.restore(*m_saved->deviceKey);
    }
    // Refreshing needs the device key as well as the token, so a record with no key, or with one
    // that cannot be restored, is useless and is dropped from memory and store.
    if (m_saved && !m_key) {
        m_saved.reset();
        m_store->save(std::nullopt);
    }
    m_initialSnapshot = snapshotLocked();
}

TarvikIDSession::~TarvikIDSession() {
    const std::lock_guard lock(m_lock);
    if (m_saved && m_saved->deviceKey) {
        // OPENSSL_cleanse overwrites the key bytes in a way the compiler may not remove, unlike a
        // plain memset just before the memory is freed.
        OPENSSL_cleanse(m_saved->deviceKey->data(), m_saved->deviceKey->size());
    }
}

TarvikIDSession::Snapshot TarvikIDSession::snapshot() const {
    const std::lock_guard lock(m_lock);
    return snapshotLocked();
}

// Callers hold m_lock, apart from the constructor.
TarvikIDSession::Snapshot TarvikIDSession::snapshotLocked() const {
    if (!m_saved) {
        return Snapshot::signedOut();
    }
    return {.profile = m_saved->profile,
            .lastSync = m_saved->lastSync,
            .addons = m_saved->profile.addons,
            .extensions = m_saved->profile.extensions};
}

TarvikIDSession::Snapshot TarvikIDSession::signIn(const std::string& email,
                                                  const std::string& password,
                                                  std::stop_token stop) {
    // The key is made and the login done before the lock is taken, so a failure leaves the old
    // sign-in untouched and other threads are not held up by the network.
    const DeviceKeyPtr key = m_deviceKeys.make();
    const TarvikIDClient::Session session = m_client.login(email, password, m_device, key, stop);
    const std::lock_guard lock(m_lock);
    // The key must be set before apply, which reads m_key for the stored form it saves.
    m_key = key;
    apply(session);
    return snapshotLocked();
}

TarvikIDSession::Snapshot TarvikIDSession::signOut(std::stop_token stop) {
    std::optional<std::string> accessToken;
    std::optional<std::string> refreshToken;
    DeviceKeyPtr key;
    {
        // Tokens and key are copied out first because clear() erases them. A running renewal is
        // stopped and detached, so a later sign-in can start its own.
        const std::lock_guard lock(m_lock);
        if (m_access) {
            accessToken = m_access->token;
        }
        if (m_saved) {
            refreshToken = m_saved->refreshToken;
        }
        key = m_key;
        if (m_refreshing) {
            m_refreshing->stop.request_stop();
            m_refreshing.reset();
        }
        clear();
    }
    if (key) {
        try {
            if (accessToken) {
                m_client.logout({*accessToken, key}, stop);
            } else if (refreshToken) {
                // Logging out takes an access token; with just a refresh token left, one is
                // obtained first.
                const TarvikIDClient::Session renewed = m_client.refresh(*refreshToken, key, stop);
                m_client.logout({renewed.accessToken, key}, stop);
            }
        } catch (const std::exception&) {
            // The sign-in is forgotten here already; the service's copy simply expires.
        }
    }
    return Snapshot::signedOut();
}

TarvikIDSession::Snapshot TarvikIDSession::refresh(std::stop_token stop) {
    std::unique_lock lock(m_lock);
    if (m_refreshing) {
        // The lock is released before waiting, because the renewal needs it to finish; waiting
        // with it held would deadlock. get() rethrows the renewal's failure.
        const std::shared_future<void> running = m_refreshing->finished;
        lock.unlock();
        running.get();
        return snapshot();
    }
    if (!m_saved || !m_key) {
        return snapshotLocked();
    }
    const std::string token = m_saved->refreshToken;
    const DeviceKeyPtr key = m_key;
    const auto renewal = std::make_shared<Renewal>();
    renewal->finished = renewal->done.get_future().share();
    m_refreshing = renewal;
    lock.unlock();
    // A stop of this call ends the renewal, and with it the calls that wait for it.
    const std::stop_callback forward(stop, [renewal] { renewal->stop.request_stop(); });

    // Ends the renewal after a failure: a 401 to the refresh token still saved signs out.
    const auto fail = [&](bool unauthorized) {
        // The lock is free if the service call threw, and held if something failed after the
        // answer was being applied.
        if (!lock.owns_lock()) {
            lock.lock();
        }
        if (unauthorized && m_saved && m_saved->refreshToken == token) {
            clear();
        }
        // A sign-out may have detached this renewal and another may have begun; the comparison
        // avoids removing that newer one.
        if (m_refreshing == renewal) {
            m_refreshing.reset();
        }
        lock.unlock();
        // current_exception() works because fail is called from within the catch blocks. Unlocking
        // first lets the woken waiters take the lock in snapshot().
        renewal->done.set_exception(std::current_exception());
    };
    try {
        // The call follows the renewal's own stop source, so both this caller's stop and a
        // sign-out can end it.
        const TarvikIDClient::Session answer =
            m_client.refresh(token, key, renewal->stop.get_token());
        lock.lock();
        // A sign-out or a new sign-in meanwhile makes this answer stale.
        if (m_saved && m_saved->refreshToken == token) {
            apply(answer);
        }
        if (m_refreshing == renewal) {
            m_refreshing.reset();
        }
        const Snapshot result = snapshotLocked();
        lock.unlock();
        renewal->done.set_value();
        return result;
    } catch (const TarvikIDError& error) {
        fail(error.isUnauthorized());
        throw;
    } catch (...) {
        fail(false);
        throw;
    }
}

TarvikIDCredential TarvikIDSession::credential(std::stop_token stop) {
    {
        const std::lock_guard lock(m_lock);
        // The comparison is strict: with 31 s left the token is used, with exactly 30 s left it is
        // renewed.
        if (m_access && m_key && m_access->expiry - m_clock() > std::chrono::seconds(30)) {
            return {m_access->token, m_key};
        }
        if (!m_saved) {
            throw signedOut("Přihlas se k Tarvik ID.");
        }
    }
    refresh(stop);
    const std::lock_guard lock(m_lock);
    // Checked again because a sign-out can slip in between the renewal and this lock.
    if (m_access && m_key) {
        return {m_access->token, m_key};
    }
    throw signedOut("Přihlášení k Tarvik ID vypršelo.");
}

// Needs m_lock held and m_key already set. The expiry counts from the local clock as the answer is
// applied, so an expiresIn of 900 means 15 minutes from now.
void TarvikIDSession::apply(const TarvikIDClient::Session& session) {
    const auto now = m_clock();
    m_access = Access{session.accessToken, now + std::chrono::seconds(session.expiresIn)};
    std::optional<std::vector<std::uint8_t>> stored;
    if (m_key) {
        stored = m_key->storedRepresentation();
    }
    m_saved = Saved{.refreshToken = session.refreshToken,
                    .profile = session.user,
                    .lastSync = std::chrono::floor<std::chrono::seconds>(now),
                    .deviceKey = std::move(stored)};
    persist();
}

// Needs m_lock held. With m_saved empty, persist removes the stored record.
void TarvikIDSession::clear() {
    m_saved.reset();
    m_access.reset();
    m_key.reset();
    persist();
}

void TarvikIDSession::persist() {
    if (!m_saved) {
        m_store->save(std::nullopt);
        return;
    }
    try {
        m_store->save(TarvikIDClient::encode(m_saved->toJson()));
    } catch (const TarvikIDEncodingError&) {
        // Nothing reaches the store: what it holds stays as it was.
    }
}

} // namespace tarvik
