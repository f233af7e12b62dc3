/*
 * Fills the model's list of saved blocks and keeps it tied to the signed-in account. `list` does
 * the work behind refresh: on a change of account it shows the cached blocks first, then asks the
 * service and replaces both the model's list and the cache with the answer. m_cachedFor names the
 * account the list belongs to, and m_lastRefresh dates its last successful listing. The
 * continuation passed to `list` also runs after a failed listing, and before `list` returns when
 * no request is needed, but not once the model is gone.
 */
#include "account/AccountSavedBlockService.h"

#include "account/AccountTimers.h"
#include "account/SavedBlockRecords.h"
#include "account/TarvikAccount.h"

namespace tarvik {

namespace {

using namespace std::chrono_literals;

// Listings without force come at most this often.
constexpr auto kListingPause = 30s;

} // namespace

// `timers` must not be null, as `list` uses it unchecked. Starting from the current state keeps
// the first snapshot from being announced as a sign-in.
AccountSavedBlockService::AccountSavedBlockService(SavedBlocks& model, TarvikAccount& account,
                                                   std::shared_ptr<AccountTimers> timers)
    : m_model(model), m_account(account), m_timers(std::move(timers)),
      m_wasSignedIn(account.signedIn()) {
    connect(&m_account, &TarvikAccount::snapshotChanged, this,
            &AccountSavedBlockService::accountChanged);
}

void AccountSavedBlockService::install(SavedBlocks& model, TarvikAccount& account,
                                       std::shared_ptr<AccountTimers> timers) {
    model.setService(
        std::make_unique<AccountSavedBlockService>(model, account, std::move(timers)));
}

// Snapshots change for other reasons too, so only a flip of the signed-in state passes. A direct
// switch between accounts is caught in `list` by the account id.
void AccountSavedBlockService::accountChanged() {
    if (m_account.signedIn() == m_wasSignedIn) {
        return;
    }
    m_wasSignedIn = m_account.signedIn();
    if (!m_wasSignedIn) {
        m_cachedFor.reset();
    }
    m_model.noteAccountChanged();
}

bool AccountSavedBlockService::signedIn() const {
    return m_account.signedIn();
}

void AccountSavedBlockService::refresh(SavedBlocks& model, bool force) {
    list(model, force, {});
}

void AccountSavedBlockService::list(SavedBlocks& model, bool force, std::function<void()> after) {
    const auto finish = [after] {
        if (after) {
            after();
        }
    };
    const auto& profile = m_account.snapshot().profile;
    if (!profile) {
        model.setBlocks({});
        m_cachedFor.reset();
        finish();
        return;
    }
    const QString accountId = QString::fromStdString(profile->id).toUpper();
    // Dropping the time along with the old list lets the new account be listed at once, even
    // without `force`.
    if (m_cachedFor != accountId) {
        model.setBlocks(SavedBlockRecords::readCache(accountId));
        m_cachedFor = accountId;
        m_lastRefresh.reset();
    }
    // After a listing at 12:00:00, an unforced call at 12:00:20 keeps the list, and one at
    // 12:00:30 asks again.
    if (!force && m_lastRefresh && m_timers->now() - *m_lastRefresh < kListingPause) {
        finish();
        return;
    }
    model.setLoading(true);
    const QPointer<SavedBlocks> guard(&model);
    m_account.authorised<TarvikIDClient::SavedBlockListing>(
        [](const TarvikIDClient& client, const TarvikIDCredential& credential,
           std::stop_token stop) {
            return client.listBlocks(TarvikIDClient::Bearer{credential}, stop);
        },
        [this, guard, accountId, finish](Outcome<TarvikIDClient::SavedBlockListing> outcome) {
            if (!guard) {
                return;
            }
            if (outcome.ok()) {
                // A listing that arrives after another account signed in is not that account's.
                if (m_cachedFor == accountId) {
                    std::vector<SavedBlock> blocks;
                    for (const auto& record : outcome.value->blocks) {
                        blocks.push_back(SavedBlockRecords::fromRecord(record));
                    }
                    guard->setBlocks(blocks);
                    // Set only on success, so a failed listing doesn't hold back the next attempt.
                    m_lastRefresh = m_timers->now();
                    SavedBlockRecords::writeCache(accountId, blocks);
                }
            } else if (const auto error = TarvikAccount::serviceError(outcome.error)) {
                if (error->code != "offline") {
                    guard->setMessage(QString::fromStdString(error->message));
                }
            } else {
                guard->setMessage(TarvikAccount::errorMessage(outcome.error));
            }
            guard->setLoading(false);
            finish();
        });
}

} // namespace tarvik
