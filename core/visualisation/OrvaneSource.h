#pragma once

#include "visualisation/OrvaneBinding.h"
#include "visualisation/OrvaneConnection.h"
#include "visualisation/OrvaneSignal.h"
#include "visualisation/OrvaneSignalSettings.h"
#include "visualisation/OrvaneWriteError.h"

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

namespace tarvik {

class BlockCatalog;
class LiveValues;
class LogoLiveValues;
class QvnProject;
class SerialQueue;
class SimValue;
class Simulator;
class WatchSession;

/// Where a live data source reads the time, gets its queues, waits and looks block types up;
/// empty members take the system clock, a new SerialQueue, the queue's own delay and the
/// shared catalog.
struct OrvaneSourceSeams {
    std::function<std::chrono::system_clock::time_point()> now;
    std::function<std::unique_ptr<SerialQueue>(std::string label)> queue;
    /// Runs the task on the queue once the delay has passed.
    std::function<void(SerialQueue& queue, std::chrono::milliseconds delay,
                       std::function<void()> task)>
        after;
    const BlockCatalog* catalog = nullptr;
};

/// The live data behind one visualisation document: the shown value of each signal of the
/// project, the writes of the pages (set points, switches, momentary keys) and the state of the
/// connection, over a simulation, a watched board or a watched LOGO!. Its maps are fixed at
/// creation: a changed document or program needs a new source. Reads and writes come from the
/// main thread; writes to a watched board travel on a queue of the source's own.
class OrvaneSource : public std::enable_shared_from_this<OrvaneSource> {
public:
    using TimePoint = std::chrono::system_clock::time_point;
    using Now = std::function<TimePoint()>;
    using QueueFactory = std::function<std::unique_ptr<SerialQueue>(std::string label)>;

    using Seams = OrvaneSourceSeams;

    /// The label of the queue that carries writes to a watched board.
    static constexpr const char* writesLabel = "tarvik.orvane.writes";

    /// Over a running simulation; the connection is `kind` for the source's whole life.
    static std::shared_ptr<OrvaneSource> simulation(QvnProject& project,
                                                    std::shared_ptr<Simulator> simulator,
                                                    OrvaneConnection kind, Seams seams = {});
    /// Over a watched board; only its variables may be written.
    static std::shared_ptr<OrvaneSource>
    watching(QvnProject& project, std::shared_ptr<WatchSession> session, Seams seams = {});
    /// Over a watched LOGO!; nothing may be written.
    static std::shared_ptr<OrvaneSource>
    logo(QvnProject& project, std::shared_ptr<LogoLiveValues> values, Seams seams = {});
    ~OrvaneSource();
    OrvaneSource(const OrvaneSource&) = delete;
    OrvaneSource& operator=(const OrvaneSource&) = delete;

    /// The shown value (raw × k + q) of a signal's output; none for other bindings or while
    /// the backend has no value.
    std::optional<double> value(const OrvaneBinding& binding) const;
    /// The shown values of those bindings that are signals and have a value now.
    std::unordered_map<OrvaneBinding, double, OrvaneBindingHash>
    values(const std::vector<OrvaneBinding>& bindings) const;
    /// The binding's settings, or the defaults.
    OrvaneSignalSettings settings(const OrvaneBinding& binding) const;
    bool isWritable(const OrvaneBinding& binding) const;
    const std::unordered_set<OrvaneBinding, OrvaneBindingHash>& writable() const {
        return m_writable;
    }
    bool hasSignal(const OrvaneBinding& binding) const;
    OrvaneConnection connection() const;
    /// The last write a watched board refused.
    std::optional<std::pair<OrvaneBinding, OrvaneWriteError>> lastWriteError() const;

    /// Writes a shown value: checked against writability and limits, scaled back, converted to
    /// the signal's type, then set in the simulation at once or queued to the board.
    std::optional<OrvaneWriteError> write(const OrvaneBinding& binding, double value);
    /// A momentary key goes down: 1 is written, and the key is held when that succeeds.
    void press(const OrvaneBinding& binding);
    /// A held key comes up: 0 is written; nothing for a key that is not held.
    std::optional<OrvaneWriteError> release(const OrvaneBinding& binding);
    void releaseAll();
    /// Releases every held key and refuses writes from now on; with wait, returns only once
    /// every board write queued before has finished.
    void stop(bool wait);

private:
    using Backend = std::variant<std::shared_ptr<Simulator>, std::shared_ptr<WatchSession>,
                                 std::shared_ptr<LogoLiveValues>>;
    struct Passkey {};

public:
    OrvaneSource(Passkey, QvnProject& project, Backend backend, OrvaneConnection kind, Seams seams);

private:
    const LiveValues& live() const;
    std::optional<SimValue> converted(const OrvaneSignal& signal, double raw) const;
    void deliver(const OrvaneBinding& binding, const SimValue& value);

    Backend m_backend;
    std::unordered_map<OrvaneBinding, OrvaneSignal, OrvaneBindingHash> m_signals;
    std::unordered_map<OrvaneBinding, OrvaneSignalSettings, OrvaneBindingHash> m_settings;
    std::unordered_set<OrvaneBinding, OrvaneBindingHash> m_writable;
    OrvaneConnection m_kind;
    Now m_now;
    std::unique_ptr<SerialQueue> m_writes;

    mutable std::mutex m_lock;
    std::unordered_set<OrvaneBinding, OrvaneBindingHash> m_pressed;
    bool m_stopped = false;
    std::optional<std::pair<OrvaneBinding, OrvaneWriteError>> m_lastWriteError;
};

} // namespace tarvik
