/*
 * Serves live values and takes writes for one visualisation over a backend held in a variant. The
 * constructor indexes signals and settings by binding and works out which bindings may be written;
 * these maps do not change afterwards and are read without the lock. A read passes the backend's
 * raw value through the settings' scaling, and a write goes the other way, through the limits and
 * the type conversion, to deliver. m_lock guards the pressed keys, the stop flag and the last
 * write error, and since it is not recursive it must be free whenever write or release is called.
 */
#include "visualisation/OrvaneSource.h"

#include "catalog/BlockCatalog.h"
#include "comm/LogoLiveValues.h"
#include "comm/WatchSession.h"
#include "project/QvnProject.h"
#include "simulator/Simulator.h"
#include "visualisation/OrvaneRounding.h"
#include "visualisation/OrvaneSignals.h"
#include "visualisation/SerialQueue.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <type_traits>

namespace tarvik {


// The constructor has to be public for make_shared to reach it, and takes a Passkey whose name is
// private to the class. Shared ownership matters because deliver calls weak_from_this.
std::shared_ptr<OrvaneSource> OrvaneSource::simulation(QvnProject& project,
                                                       std::shared_ptr<Simulator> simulator,
                                                       OrvaneConnection kind, Seams seams) {
    return std::make_shared<OrvaneSource>(Passkey{}, project, std::move(simulator), std::move(kind),
                                          std::move(seams));
}

std::shared_ptr<OrvaneSource>
OrvaneSource::watching(QvnProject& project, std::shared_ptr<WatchSession> session, Seams seams) {
    return std::make_shared<OrvaneSource>(Passkey{}, project, std::move(session),
                                          OrvaneConnection::plc(), std::move(seams));
}

std::shared_ptr<OrvaneSource>
OrvaneSource::logo(QvnProject& project, std::shared_ptr<LogoLiveValues> values, Seams seams) {
    return std::make_shared<OrvaneSource>(Passkey{}, project, std::move(values),
                                          OrvaneConnection::logo(), std::move(seams));
}

OrvaneSource::OrvaneSource(Passkey, QvnProject& project, Backend backend, OrvaneConnection kind,
                           Seams seams)
    : m_backend(std::move(backend)), m_kind(std::move(kind)), m_now(std::move(seams.now)) {
    if (!m_now) {
        m_now = [] { return std::chrono::system_clock::now(); };
    }
    m_writes = seams.queue ? seams.queue(writesLabel) : std::make_unique<SerialQueue>(writesLabel);
    const BlockCatalog& catalog = seams.catalog ? *seams.catalog : BlockCatalog::shared();

    const std::vector<OrvaneSignal> list = OrvaneSignals::signals(project, catalog);
    // emplace keeps the first entry of a binding that occurs twice, here and for the settings
    // below, which agrees with the first-match lookups in OrvaneSignals.
    for (const OrvaneSignal& signal : list) {
        m_signals.emplace(signal.binding, signal);
    }
    if (const auto document = project.orvaneDocument()) {
        for (OrvaneSignalSettings& entry : OrvaneSignals::settings(*document)) {
            m_settings.emplace(entry.binding, std::move(entry));
        }
    }
    std::map<std::int64_t, std::string> types;
    for (const QvnModule& module : project.modules()) {
        const BlockDef* def = catalog.block(module.guid());
        types.emplace(module.id(), def != nullptr ? def->type : std::string());
    }

    for (const OrvaneSignal& signal : list) {
        const std::string& type = types[signal.binding.moduleID];
        const bool boardInput = type == "8xDI" || type == "8xAI";
        const bool writable = std::visit(
            [&](const auto& source) {
                using Held = std::decay_t<decltype(source)>;
                if constexpr (std::is_same_v<Held, std::shared_ptr<Simulator>>) {
                    return signal.isVariable || boardInput;
                } else if constexpr (std::is_same_v<Held, std::shared_ptr<WatchSession>>) {
                    return signal.isVariable;
                } else {
                    return false;
                }
            },
            m_backend);
        if (writable) {
            m_writable.insert(signal.binding);
        }
    }
}

// Defined here, where SerialQueue is a complete type; the header only declares it, and the
// unique_ptr needs the full type to delete it.
OrvaneSource::~OrvaneSource() = default;

const LiveValues& OrvaneSource::live() const {
    return std::visit([](const auto& source) -> const LiveValues& { return *source; }, m_backend);
}

std::optional<double> OrvaneSource::value(const OrvaneBinding& binding) const {
    if (!hasSignal(binding)) {
        return std::nullopt;
    }
    const std::optional<PinState> state = live().outputValue(binding.moduleID, binding.pin);
    if (!state) {
        return std::nullopt;
    }
    return settings(binding).apply(state->value.number());
}

std::unordered_map<OrvaneBinding, double, OrvaneBindingHash>
OrvaneSource::values(const std::vector<OrvaneBinding>& bindings) const {
    std::unordered_map<OrvaneBinding, double, OrvaneBindingHash> found;
    for (const OrvaneBinding& binding : bindings) {
        if (const auto shown = value(binding)) {
            found.emplace(binding, *shown);
        }
    }
    return found;
}

OrvaneSignalSettings OrvaneSource::settings(const OrvaneBinding& binding) const {
    const auto found = m_settings.find(binding);
    return found != m_settings.end() ? found->second : OrvaneSignalSettings::defaults(binding);
}

bool OrvaneSource::isWritable(const OrvaneBinding& binding) const {
    return m_writable.contains(binding);
}

bool OrvaneSource::hasSignal(const OrvaneBinding& binding) const {
    return m_signals.contains(binding);
}

OrvaneConnection OrvaneSource::connection() const {
    const std::lock_guard guard(m_lock);
    if (m_stopped) {
        return OrvaneConnection::disconnected("Zastaveno");
    }
    const auto* session = std::get_if<std::shared_ptr<WatchSession>>(&m_backend);
    if (session == nullptr) {
        return m_kind;
    }
    const std::optional<WatchSession::TimePoint> last = (*session)->lastSuccess();
    if (!last) {
        return OrvaneConnection::disconnected(
            (*session)->lastError().value_or("Čekám na první odpověď PLC"));
    }
    // At exactly 5 seconds since the last successful answer the connection still stands; past that
    // the session's own error is shown, or the fixed text without one.
    if (m_now() - *last > std::chrono::seconds(5)) {
        return OrvaneConnection::disconnected((*session)->lastError().value_or("PLC neodpovídá"));
    }
    return m_kind;
}

std::optional<std::pair<OrvaneBinding, OrvaneWriteError>> OrvaneSource::lastWriteError() const {
    const std::lock_guard guard(m_lock);
    return m_lastWriteError;
}

std::optional<SimValue> OrvaneSource::converted(const OrvaneSignal& signal, double raw) const {
    switch (signal.type) {
    case PinDataType::boolean:
        return SimValue(raw != 0);
    case PinDataType::integer:
    case PinDataType::any:
        return SimValue(roundedInto<std::int16_t>(raw));
    case PinDataType::longInt:
        return SimValue(roundedInto<std::int32_t>(raw));
    case PinDataType::floating: {
        // A double beyond float's range has no defined conversion, so it is clamped first: 1e39
        // becomes the largest float, about 3.4e38.
        constexpr double limit = std::numeric_limits<float>::max();
        return SimValue(static_cast<float>(std::clamp(raw, -limit, limit)));
    }
    }
    return std::nullopt;
}

std::optional<OrvaneWriteError> OrvaneSource::write(const OrvaneBinding& binding, double value) {
    if (!isWritable(binding)) {
        return OrvaneWriteError::readOnly();
    }
    const auto signal = m_signals.find(binding);
    if (signal == m_signals.end()) {
        return OrvaneWriteError::readOnly();
    }
    {
        // The scope frees the lock before deliver. A stopped source answers notConnected even for
        // a value outside the limits.
        const std::lock_guard guard(m_lock);
        if (m_stopped) {
            return OrvaneWriteError::notConnected();
        }
    }
    const OrvaneSignalSettings limits = settings(binding);
    const auto outOfRange = OrvaneWriteError::outOfRange(limits.min, limits.max);
    // Limits are in shown units and inclusive. NaN compares false with both limits, so the finite
    // test is what stops it.
    if (!std::isfinite(value) || (limits.min && value < *limits.min) ||
        (limits.max && value > *limits.max)) {
        return outOfRange;
    }
    // With k 0.1 and q 0 a shown 25 goes out as raw 250. A finite shown value can still scale back
    // to an infinite one, hence the second test.
    const double raw = limits.invert(value);
    if (!std::isfinite(raw)) {
        return outOfRange;
    }
    const std::optional<SimValue> typed = converted(signal->second, raw);
    if (!typed) {
        return OrvaneWriteError::rejected();
    }
    // Keeps a LOGO! backend away from deliver, where std::get for the WatchSession would throw.
    if (std::holds_alternative<std::shared_ptr<LogoLiveValues>>(m_backend)) {
        return OrvaneWriteError::readOnly();
    }
    deliver(binding, *typed);
    // For a watched board this means accepted and queued, not yet written; a later refusal appears
    // only in lastWriteError.
    return std::nullopt;
}

void OrvaneSource::deliver(const OrvaneBinding& binding, const SimValue& value) {
    if (const auto* simulator = std::get_if<std::shared_ptr<Simulator>>(&m_backend)) {
        (*simulator)->setUserValue(binding.moduleID, binding.pin, value);
        return;
    }
    const auto& session = std::get<std::shared_ptr<WatchSession>>(m_backend);
    // The session is held for the task; the source only weakly, so a source that is gone by
    // then is not touched.
    m_writes->async([weak = weak_from_this(), session, binding, value] {
        if (session->write(binding.moduleID, binding.pin, value)) {
            return;
        }
        if (const auto self = weak.lock()) {
            const std::lock_guard guard(self->m_lock);
            self->m_lastWriteError = std::make_pair(binding, OrvaneWriteError::rejected());
        }
    });
}

void OrvaneSource::press(const OrvaneBinding& binding) {
    // The error of a refused write is not passed on, and the key is not held, so its release
    // writes nothing. The lock is taken only afterwards because write takes it too.
    if (write(binding, 1)) {
        return;
    }
    const std::lock_guard guard(m_lock);
    m_pressed.insert(binding);
}

std::optional<OrvaneWriteError> OrvaneSource::release(const OrvaneBinding& binding) {
    bool held = false;
    {
        const std::lock_guard guard(m_lock);
        // Erasing first makes a second release do nothing: press, release, release writes 1, then
        // 0, then nothing. The key counts as up even when writing the 0 fails.
        held = m_pressed.erase(binding) > 0;
    }
    if (!held) {
        return std::nullopt;
    }
    return write(binding, 0);
}

void OrvaneSource::releaseAll() {
    std::vector<OrvaneBinding> held;
    {
        const std::lock_guard guard(m_lock);
        // Works on a copy, since release erases from m_pressed and takes the lock itself.
        held.assign(m_pressed.begin(), m_pressed.end());
    }
    for (const OrvaneBinding& binding : held) {
        release(binding);
    }
}

void OrvaneSource::stop(bool wait) {
    // The held keys must come up before the flag is set, since write refuses once m_stopped is
    // true and their outputs would stay at 1.
    releaseAll();
    {
        const std::lock_guard guard(m_lock);
        m_stopped = true;
    }
    if (wait) {
        // An empty task on the serial queue runs after the ones queued before it, so waiting for
        // it waits for them, including the zeros just queued by releaseAll.
        m_writes->sync([] {});
    }
}

} // namespace tarvik
