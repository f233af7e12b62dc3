// The breadboard's run: the timer's ticks, the RC circuits and the exchange with the board.

#include "breadboard/Breadboard.h"

#include "breadboard/BreadboardParts.h"
#include "simulator/Simulator.h"

#include <algorithm>
#include <cmath>

namespace tarvik {

namespace {

// An index below zero or past the end gives the same empty result as an entry that holds none, so
// callers can treat both as no value.
template <typename T>
std::optional<T> entry(const std::vector<std::optional<T>>& list, std::int64_t at) {
    if (at < 0 || at >= static_cast<std::int64_t>(list.size())) {
        return std::nullopt;
    }
    return list[static_cast<std::size_t>(at)];
}

bool inside(std::int64_t at, std::size_t size) {
    return at >= 0 && at < static_cast<std::int64_t>(size);
}

} // namespace

// Gives step a function it can call without checking: with no target, or a target without its own
// perform, the action handed to it is dropped.
BoardPerform Breadboard::perform() const {
    if (m_target && m_target->perform) {
        return m_target->perform;
    }
    return [](const std::function<void(Simulator&)>&) {};
}

void Breadboard::start(const BoardTarget& target, bool braxo) {
    m_target = target;
    // The target names this breadboard: kept, it would keep the model alive through itself.
    m_target->breadboard.reset();
    notify(Field::target);
    BreadboardCircuit attached = m_circuit;
    attached.braxo = braxo;
    attached.pinout = target.pinout;
    // The pin map compares by name; another board under the same name still takes its pins.
    const bool samePins = attached.pinout == m_circuit.pinout;
    if (!samePins) {
        m_circuit.pinout = target.pinout;
    }
    setCircuit(std::move(attached));
    if (!samePins) {
        notify(Field::circuit);
    }
    // A second start while ticking keeps m_last, so the next tick still covers the time since the
    // previous one. From a standstill m_last is set first; otherwise the first tick would count
    // the idle time as elapsed.
    if (!m_ticking) {
        assign(m_last, Clock::now(), Field::last);
        m_ticking = true;
        notify(Field::ticking);
    }
}

// Clearing the target makes a late tick return at once. The capacitor voltages in m_volts are left
// as they are.
void Breadboard::stop() {
    if (m_ticking) {
        m_ticking = false;
        notify(Field::ticking);
    }
    m_target.reset();
    notify(Field::target);
}

void Breadboard::tick(Clock::time_point now) {
    if (!m_target) {
        return;
    }
    const double gap = std::chrono::duration<double>(now - m_last).count();
    // Moved on before the snapshot is checked, so a stretch without one is not charged to the
    // first step after it.
    assign(m_last, now, Field::last);
    const std::optional<VirtualBoard::Snapshot> snapshot =
        m_target->snapshot ? m_target->snapshot() : std::nullopt;
    if (!snapshot) {
        // Capacitors fall back to empty and the last written levels are forgotten, so the next
        // step with a snapshot starts from 0 V and writes its digital levels anew.
        assign(m_volts, {}, Field::volts);
        assign(m_lastDigital, {}, Field::lastDigital);
        if (!m_circuit.componentVolts.empty() || !m_circuit.ledCurrents.empty()) {
            changeCircuit([](BreadboardCircuit& c) { c.resetReadings(); });
        }
        return;
    }
    // A clock set back gives a negative gap: it advances nothing.
    step(*snapshot, std::clamp(gap, 0.0, longestStep));
}

void Breadboard::step(const VirtualBoard::Snapshot& snapshot, double dt) {
    const BoardPerform run = perform();
    std::map<std::string, double> volts = m_volts;
    const double supply = m_circuit.supplyVoltage();
    for (const RcCircuit& rc : m_circuits) {
        const auto held = m_volts.find(rc.id);
        const double start = held == m_volts.end() ? 0 : held->second;
        const auto on = [&](std::int64_t output) {
            return inside(output, snapshot.dout.size()) ? entry(snapshot.dout, output)
                                                        : std::nullopt;
        };
        std::vector<double> drivers;
        // Without a discharge output the charge output drives both ways: high pulls to the supply,
        // low to 0 V. With one, an output counts while it is high and a low one drives nothing.
        if (!rc.discharge) {
            if (const auto charge = on(rc.charge)) {
                drivers.push_back(*charge ? supply : 0.0);
            }
        } else {
            if (on(rc.charge) == true) {
                drivers.push_back(supply);
            }
            if (on(*rc.discharge) == true) {
                drivers.push_back(0.0);
            }
        }
        double v = start;
        if (!drivers.empty()) {
            double mean = 0;
            for (const double d : drivers) {
                mean += d;
            }
            mean /= static_cast<double>(drivers.size());
            const double n = static_cast<double>(drivers.size());
            // This exponential step towards the mean of the drivers cannot overshoot, however long
            // dt is. With a 5 V supply, start 0 and dt equal to tau, one high charge output gives
            // about 3.16 V. With charge and discharge both high the mean is 2.5 V and n is 2, so
            // it is approached twice as fast, giving about 2.16 V. With no driver the voltage
            // holds.
            v = mean + (start - mean) * std::exp(-n * dt / rc.tau());
        }
        volts[rc.id] = v;
        if (rc.measure && inside(*rc.measure, snapshot.ai.size())) {
            const auto value = static_cast<std::int16_t>(m_circuit.analogValue(v));
            if (entry(snapshot.ai, *rc.measure) != value) {
                run([input = static_cast<int>(*rc.measure), value](Simulator& sim) {
                    sim.setAnalogInput(input, value);
                });
            }
        }
        if (rc.digital && inside(*rc.digital, snapshot.di.size())) {
            const bool level = v >= digitalThreshold;
            const auto last = m_lastDigital.find(rc.id);
            // The level is also written again when the board's input no longer matches it, even if
            // this circuit's own level has not changed.
            const bool unchanged = last != m_lastDigital.end() && last->second == level &&
                                   entry(snapshot.di, *rc.digital) == level;
            if (!unchanged) {
                std::map<std::string, bool> written = m_lastDigital;
                written[rc.id] = level;
                assign(m_lastDigital, std::move(written), Field::lastDigital);
                run([input = static_cast<int>(*rc.digital), level](Simulator& sim) {
                    sim.setDigitalInput(input, level);
                });
            }
        }
    }
    assign(m_volts, std::move(volts), Field::volts);
    BreadboardCircuit updated = m_circuit;
    updated.update(snapshot, dt, run);
    setCircuit(std::move(updated));
}

void Breadboard::addCircuit(const std::optional<VirtualBoard::Snapshot>& snapshot) {
    if (m_circuits.size() >= maxCircuits) {
        return;
    }
    RcCircuit rc = RcCircuit::make();
    if (snapshot) {
        const auto usedAs = [&](auto field, std::int64_t n) {
            return std::any_of(m_circuits.begin(), m_circuits.end(),
                               [&](const RcCircuit& other) { return other.*field == n; });
        };
        rc.charge = 0;
        for (std::size_t n = 0; n < snapshot->dout.size(); ++n) {
            const auto number = static_cast<std::int64_t>(n);
            // Tests whether the output has a value, not whether it is high, so a low output can be
            // picked too. If none is free, charge stays 0.
            if (snapshot->dout[n] && !usedAs(&RcCircuit::charge, number)) {
                rc.charge = number;
                break;
            }
        }
        const auto measured = [&](std::int64_t n) {
            return std::any_of(m_circuits.begin(), m_circuits.end(),
                               [&](const RcCircuit& other) { return other.measure == n; });
        };
        rc.measure.reset();
        for (std::size_t n = 0; n < snapshot->ai.size() && !rc.measure; ++n) {
            if (snapshot->ai[n] && !measured(static_cast<std::int64_t>(n))) {
                rc.measure = static_cast<std::int64_t>(n);
            }
        }
        // Falls back to the first of inputs 0 to 7 that no circuit measures: with 0 and 1 taken
        // this gives 2, with all eight taken measure stays empty.
        for (std::int64_t n = 0; n < 8 && !rc.measure; ++n) {
            if (!measured(n)) {
                rc.measure = n;
            }
        }
    }
    const auto lastCapacitor = static_cast<std::int64_t>(BreadboardParts::capacitors().size()) - 1;
    // The index follows the number of existing circuits, held to the last capacitor in the list,
    // so later circuits share that one.
    rc.capacitor = std::min(static_cast<std::int64_t>(m_circuits.size()), lastCapacitor);
    std::vector<RcCircuit> circuits = m_circuits;
    circuits.push_back(std::move(rc));
    setCircuits(std::move(circuits));
}

// The voltage goes with the circuit, so m_volts keeps no entry for an id that is gone. An unknown
// id removes nothing.
void Breadboard::removeCircuit(const std::string& id) {
    std::vector<RcCircuit> circuits = m_circuits;
    std::erase_if(circuits, [&](const RcCircuit& rc) { return rc.id == id; });
    setCircuits(std::move(circuits));
    std::map<std::string, double> volts = m_volts;
    volts.erase(id);
    assign(m_volts, std::move(volts), Field::volts);
}

} // namespace tarvik
