#pragma once

#include "account/AccountTimers.h"
#include "account/TarvikAccount.h"
#include "core/service/ServiceTestSupport.h"

#include <gtest/gtest.h>

#include <QTest>

#include <mutex>

namespace tarvik::test {

/// A wall clock the test sets and timers that fire when the test says.
struct FakeTimers : AccountTimers {
    std::chrono::system_clock::time_point clock{std::chrono::seconds(1'800'000'000)};
    std::vector<std::pair<std::chrono::milliseconds, std::function<void()>>> pending;
    std::vector<std::function<void()>> wake;

    std::chrono::system_clock::time_point now() const override { return clock; }
    void after(std::chrono::milliseconds delay, std::function<void()> callback) override {
        pending.emplace_back(delay, std::move(callback));
    }
    void onWake(std::function<void()> callback) override { wake.push_back(std::move(callback)); }

    /// Fires the oldest pending timer, moving the clock on by its delay.
    std::chrono::milliseconds fire() {
        auto [delay, callback] = std::move(pending.front());
        pending.erase(pending.begin());
        clock += delay;
        callback();
        return delay;
    }
};

/// A session store in memory.
struct MemoryStore : TarvikIDStore {
    std::mutex lock;
    std::optional<std::string> bytes;

    std::optional<std::string> load() override {
        const std::lock_guard guard(lock);
        return bytes;
    }
    void save(const std::optional<std::string>& value) override {
        const std::lock_guard guard(lock);
        bytes = value;
    }
};

/// An account on the test service with fake timers and a store in memory.
struct AccountFixture : ServiceFixture {
    std::shared_ptr<FakeTimers> timers = std::make_shared<FakeTimers>();
    std::shared_ptr<MemoryStore> store = std::make_shared<MemoryStore>();
    std::unique_ptr<TarvikAccount> account;

    AccountFixture() {
        service.addAccount("zak@skola.cz", "heslo", "Žák");
        service.addAccount("ucitel@skola.cz", "heslo2", "Učitel");
        remake();
    }
    /// A new account object on the same store: what a restart sees.
    void remake() {
        account = std::make_unique<TarvikAccount>(
            client, store,
            TarvikIDClient::Device{"install-1", "Počítač", "linux", "0.1", std::nullopt},
            DeviceKeyFactory::platform(), timers);
    }
    /// The same session on a computer without the service: the account's client goes to a
    /// port nothing listens on.
    void goOffline() {
        TarvikIDClient offline(
            "http://127.0.0.1:" + std::to_string(TarvikIDTestService::closedPort()) + "/",
            quickTransport(), "linux/0.1", clock);
        account = std::make_unique<TarvikAccount>(
            offline, store,
            TarvikIDClient::Device{"install-1", "Počítač", "linux", "0.1", std::nullopt},
            DeviceKeyFactory::platform(), timers);
    }
    void signOut() {
        bool done = false;
        account->signOut([&] { done = true; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 60'000));
    }
    std::size_t count(const std::string& target) const {
        std::size_t n = 0;
        for (const auto& seen : service.requests()) {
            n += seen.target == target ? 1 : 0;
        }
        return n;
    }
};

/// Spins the event loop until the flag is set.
inline bool waitFor(const bool& flag) {
    return QTest::qWaitFor([&] { return flag; }, 60'000);
}

/// Signs in and waits; the outcome's error, if any.
inline std::exception_ptr signIn(TarvikAccount& account, const QString& email,
                                 const QString& password) {
    bool done = false;
    std::exception_ptr error;
    account.signIn(email, password, [&](Outcome<Done> outcome) {
        error = outcome.error;
        done = true;
    });
    waitFor(done);
    return error;
}

} // namespace tarvik::test
