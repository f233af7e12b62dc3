#pragma once

#include "service/AccountRecords.h"
#include "service/PlatformDeviceKey.h"
#include "service/TarvikIDClient.h"
#include "service/TarvikIDStore.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace tarvik {

/// The signed-in state of the account on this installation: the saved refresh token and
/// profile, the device key and the short-lived access token. Hands a usable credential to
/// every authorised call, renewing the token once for all callers that need it. Safe to use
/// from any thread; its state is guarded by a lock that no service call holds.
class TarvikIDSession {
public:
    /// The persisted part of a sign-in, one JSON document in the store. Holds secrets.
    struct Saved {
        std::string refreshToken;
        TarvikIDClient::Profile profile;
        std::optional<ServiceDate> lastSync;
        /// The device key's stored form.
        std::optional<std::vector<std::uint8_t>> deviceKey;

        static Saved fromJson(const nlohmann::json& json);
        nlohmann::ordered_json toJson() const;
    };

    /// What the application shows.
    struct Snapshot {
        std::optional<TarvikIDClient::Profile> profile;
        std::optional<ServiceDate> lastSync;
        /// The add-on names and extension ids of the account as the service last reported
        /// them; empty when signed out.
        std::vector<std::string> addons;
        std::vector<std::string> extensions;

        static Snapshot signedOut() { return {}; }
        bool isSignedIn() const { return profile.has_value(); }
        bool operator==(const Snapshot&) const = default;
    };

    using Clock = std::function<std::chrono::system_clock::time_point()>;

    /// Restores a stored sign-in: a record that does not decode counts as none and stays in
    /// the store; one without a restorable key is removed from it.
    TarvikIDSession(TarvikIDClient client, std::shared_ptr<TarvikIDStore> store,
                    TarvikIDClient::Device device, DeviceKeyFactory deviceKeys, Clock clock);
    ~TarvikIDSession();
    TarvikIDSession(const TarvikIDSession&) = delete;
    TarvikIDSession& operator=(const TarvikIDSession&) = delete;

    /// The snapshot at creation.
    const Snapshot& initialSnapshot() const { return m_initialSnapshot; }
    Snapshot snapshot() const;
    /// Signs in with a new device key; a failure changes nothing.
    Snapshot signIn(const std::string& email, const std::string& password,
                    std::stop_token stop = {});
    /// Forgets the sign-in first, then tells the service; never fails.
    Snapshot signOut(std::stop_token stop = {});
    /// Renews the access token, or waits for the renewal already running. A 401 answer to the
    /// current refresh token signs out; any other failure keeps the sign-in. A stop request ends
    /// the renewal this call started.
    Snapshot refresh(std::stop_token stop = {});
    /// A credential whose token lasts more than 30 s, renewed first when needed; TarvikIDError
    /// 401 "signed_out" without a sign-in.
    TarvikIDCredential credential(std::stop_token stop = {});

private:
    struct Access {
        std::string token;
        std::chrono::system_clock::time_point expiry;
    };
    struct Renewal {
        std::promise<void> done;
        std::shared_future<void> finished;
        std::stop_source stop;
    };

    Snapshot snapshotLocked() const;
    void apply(const TarvikIDClient::Session& session);
    void clear();
    void persist();

    const TarvikIDClient m_client;
    const std::shared_ptr<TarvikIDStore> m_store;
    const TarvikIDClient::Device m_device;
    const DeviceKeyFactory m_deviceKeys;
    const Clock m_clock;

    mutable std::mutex m_lock;
    std::optional<Saved> m_saved;
    DeviceKeyPtr m_key;
    std::optional<Access> m_access;
    std::shared_ptr<Renewal> m_refreshing;
    Snapshot m_initialSnapshot;
};

} // namespace tarvik
