#pragma once

#include "connection/ConnectionWorkers.h"

#include <QObject>
#include <QPointer>
#include <QThreadPool>

#include <exception>
#include <memory>
#include <optional>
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
/// thread; nothing arrives once `context` has gone.
template <class Work, class Callback>
void runInBackground(QObject* context, Work work, Callback done) {
    using Result = std::invoke_result_t<Work>;
    using Value = std::conditional_t<std::is_void_v<Result>, Done, Result>;
    QThreadPool::globalInstance()->start([guard = QPointer<QObject>(context),
                                          work = std::move(work),
                                          done = std::move(done)]() mutable {
        auto outcome = std::make_shared<Outcome<Value>>();
        try {
            if constexpr (std::is_void_v<Result>) {
                work();
                outcome->value = Done{};
            } else {
                outcome->value = work();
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
