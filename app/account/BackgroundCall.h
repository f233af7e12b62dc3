#pragma once

#include "account/BackgroundStop.h"
#include "connection/ConnectionWorkers.h"

#include <QObject>
#include <QPointer>
#include <QThreadPool>

#include <exception>
#include <memory>
#include <optional>
#include <stop_token>
#include <type_traits>
#include <utility>

namespace tarvik {

/// The outcome of a blocking call: its value, or the error it threw.
template <class T> struct Outcome {
    std::optional<T> value;
    std::exception_ptr error;

    bool ok() const { return !error; }
};

/// What a call without a value reports.
struct Done {};

/// Runs the blocking `work` on the thread pool and hands its outcome to `done` on the main
/// thread; nothing arrives once `context` has gone. Work that takes a std::stop_token is asked to
/// stop when `context` goes or the application is about to quit, so that no call to a silent
/// service holds the program at its end.
template <class Work, class Callback>
void runInBackground(QObject* context, Work work, Callback done) {
    constexpr bool stoppable = std::is_invocable_v<Work&, std::stop_token>;
    using Result =
        typename std::conditional_t<stoppable, std::invoke_result<Work&, std::stop_token>,
                                    std::invoke_result<Work&>>::type;
    using Value = std::conditional_t<std::is_void_v<Result>, Done, Result>;
    QThreadPool::globalInstance()->start([guard = QPointer<QObject>(context),
                                          stop = stoppable ? BackgroundStop::of(context)
                                                           : std::stop_token(),
                                          work = std::move(work),
                                          done = std::move(done)]() mutable {
        auto outcome = std::make_shared<Outcome<Value>>();
        const auto call = [&]() -> decltype(auto) {
            if constexpr (stoppable) {
                return work(stop);
            } else {
                return work();
            }
        };
        try {
            if constexpr (std::is_void_v<Result>) {
                call();
                outcome->value = Done{};
            } else {
                outcome->value = call();
            }
        } catch (...) {
            outcome->error = std::current_exception();
        }
        postToMainThread([guard, done = std::move(done), outcome]() mutable {
            if (guard) {
                done(std::move(*outcome));
            }
        });
    });
}

} // namespace tarvik
