/*
 * Chains two asynchronous steps, getting a credential and then running the work with it in the
 * background, and delivers either one's failure through the same done callback.
 */
#pragma once

// How the library's operations run one call of the account's service client.
#include "account/TarvikAccount.h"
#include "cloud/CloudLibrary.h"

namespace tarvik {

template <class Result, class Work>
void CloudLibrary::callWith(const TarvikIDCredential& credential, Work work,
                            std::function<void(Outcome<Result>)> done) {
    // Client and credential are captured by value, before the background work starts.
    inBackground([client = m_account.client(), work = std::move(work),
                  credential](std::stop_token stop) { return work(client, credential, stop); },
                 std::move(done));
}

template <class Result, class Work>
void CloudLibrary::serviceCall(Work work, std::function<void(Outcome<Result>)> done) {
    withCredential([this, work = std::move(work),
                    done = std::move(done)](Outcome<TarvikIDCredential> credential) mutable {
        // Without a credential the work never runs.
        if (!credential.ok()) {
            done({std::nullopt, credential.error});
            return;
        }
        // Moves both out, so this callback can serve only once.
        callWith<Result>(*credential.value, std::move(work), std::move(done));
    });
}

} // namespace tarvik
