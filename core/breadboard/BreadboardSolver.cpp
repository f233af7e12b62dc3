/*
 * Simulates one time step of the breadboard. Holes connected without resistance collapse into
 * nets, cables and temperature sensors become voltage sources, and the other parts become
 * conductances, capacitors or LEDs in a BreadboardRelaxation, whose voltages are then translated
 * into results per part, net and board pin. Nothing is kept between calls: earlier capacitor
 * voltages and transistor states come in with the inputs, and the new ones go out in the result.
 * The phases in run depend on their order, because each uses net numbers or sources that an
 * earlier one prepared.
 */
#include "breadboard/BreadboardSolver.h"

#include "breadboard/BreadboardParts.h"
#include "breadboard/BreadboardRelaxation.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

namespace tarvik {

namespace {

using Kind = ComponentKind;
using Result = BreadboardSolver::SimulationResult;

constexpr int passes = 20;
/// A 21st pass that moves no net further than this keeps the 20 passes' voltages.
constexpr double stillTolerance = 1e-6;

/// The breadboard's net ids as dense numbers with a union-find over them. An id that no base
/// net and no join has registered has no entry: it is its own net but is not solved.
class Nets {
public:
    // Registers the 4 rails and 60 half columns first, as numbers 0 to 63, so they are solved and
    // reported even with nothing plugged in.
    Nets() {
        for (const char* rail :
             {"rail_top_plus", "rail_top_minus", "rail_bottom_plus", "rail_bottom_minus"}) {
            m_entry[number(rail)] = true;
        }
        for (int column = 1; column <= 30; ++column) {
            m_entry[number("col_top_" + std::to_string(column))] = true;
            m_entry[number("col_bottom_" + std::to_string(column))] = true;
        }
    }

    // Returns the known number of an id or gives it the next free one, as its own representative
    // and without an entry. The maps and vectors grow together, so a number indexes all of them.
    int number(const std::string& id) {
        const auto [it, added] = m_numbers.try_emplace(id, static_cast<int>(m_ids.size()));
        if (added) {
            m_ids.push_back(id);
            m_parent.push_back(it->second);
            m_entry.push_back(false);
        }
        return it->second;
    }
    int number(const BreadboardHole& hole) { return number(hole.netID()); }

    /// The representative, with path splitting.
    int find(int net) {
        while (m_parent[net] != net) {
            const int next = m_parent[net];
            m_parent[net] = m_parent[next];
            net = next;
        }
        return net;
    }
    // The first net's representative stays and the second's is hung below it. Marking the loser is
    // enough to have the whole group solved, because buildModel passes the mark on to the
    // representative: joining fresh nets 70 and 71 marks 71 and thereby solves 70.
    void join(int a, int b) {
        const int ra = find(a);
        const int rb = find(b);
        if (ra != rb) {
            m_parent[rb] = ra;
            m_entry[rb] = true;
        }
    }

    /// The representative, without changing the map.
    int root(int net) const {
        while (m_parent[net] != net) {
            net = m_parent[net];
        }
        return net;
    }

    std::size_t size() const { return m_ids.size(); }
    bool hasEntry(int net) const { return m_entry[net]; }
    const std::string& id(int net) const { return m_ids[net]; }

private:
    std::unordered_map<std::string, int> m_numbers;
    std::vector<std::string> m_ids;
    std::vector<int> m_parent;
    std::vector<bool> m_entry;
};

/// A part's holes as nets (representatives once all joins are made).
struct PartNets {
    int pin1 = 0;
    int pin2 = 0;
    std::optional<int> pin3;
    std::optional<int> pin4;
};

// Refuses a number outside int's range instead of narrowing it, since 4294967296 would typically
// turn into 0 and be taken for pin 0.
std::optional<int> asInt(std::int64_t value) {
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) {
        return std::nullopt;
    }
    return static_cast<int>(value);
}

template <typename V> const V* lookup(const std::map<int, V>& map, std::int64_t key) {
    const auto k = asInt(key);
    if (!k) {
        return nullptr;
    }
    const auto it = map.find(*k);
    return it == map.end() ? nullptr : &it->second;
}

/// The pin's output level: present when the pin is within the list and driven.
std::optional<bool> outputLevel(const std::vector<std::optional<bool>>& dout, std::int64_t pin) {
    if (pin < 0 || pin >= static_cast<std::int64_t>(dout.size())) {
        return std::nullopt;
    }
    return dout[static_cast<std::size_t>(pin)];
}

double resistorOhms(const PlacedComponent& part) {
    const double* ohms = BreadboardParts::resistance(part.resistanceIndex);
    // An index outside the table counts as 1 kΩ, the value of index 0, and not as the 10 kΩ of a
    // new resistor.
    return ohms ? *ohms : 1000;
}

double capacitorFarads(const PlacedComponent& part) {
    const double* farads = BreadboardParts::capacitance(part.capacitanceIndex);
    return farads ? *farads : 0.0001;
}

template <typename T>
T valueOr(const std::map<std::string, T>& map, const std::string& key, T otherwise) {
    const auto it = map.find(key);
    return it == map.end() ? otherwise : it->second;
}

// One run over one set of inputs. It keeps a reference to them, so they must outlive it, and its
// members only accumulate, so run is meant to be called once per object.
class Solve {
public:
    explicit Solve(const BreadboardSolver::Inputs& in) : m_in(in) {}

    Result run() {
        joinNets();
        resolveParts();
        addCableSources();
        addSensorSources();
        buildModel();
        relax();
        Result result;
        result.settled = m_settled;
        // Starts from the old voltages, so entries for ids that are not among the capacitors carry
        // over; readCapacitors then overwrites those of the capacitors present.
        result.capVoltages = m_in.capVoltages;
        readCapacitors(result);
        readParts(result);
        readDevices(result);
        readNets(result);
        readBoard(result);
        return result;
    }

private:
    // Takes a representative. A net merged into another is not solved itself and stays at 0 V, so
    // callers pass the nets stored by resolveParts or go through root.
    double volts(int net) const { return m_volts[net]; }

    // Wires and pressed buttons connect without resistance. A transistor connects pin1 and pin3
    // according to the flag in the inputs; the state found by this run goes only into
    // transistorStates and does not change the nets any more.
    void joinNets() {
        for (const PlacedComponent& part : m_in.components) {
            const bool joins =
                part.kind == Kind::wire || (part.kind == Kind::button && part.isPressed);
            if (joins) {
                m_nets.join(m_nets.number(part.pin1), m_nets.number(part.pin2));
            } else if (part.kind == Kind::transistor && part.isTransistorOn && part.pin3) {
                m_nets.join(m_nets.number(part.pin1), m_nets.number(*part.pin3));
            }
        }
    }

    // Stores representatives, so every join has to be made before this. m_parts and m_cableNets
    // run parallel to the inputs' components and cables, and the later phases index them together.
    void resolveParts() {
        m_parts.reserve(m_in.components.size());
        for (const PlacedComponent& part : m_in.components) {
            PartNets nets;
            nets.pin1 = m_nets.find(m_nets.number(part.pin1));
            nets.pin2 = m_nets.find(m_nets.number(part.pin2));
            if (part.pin3) {
                nets.pin3 = m_nets.find(m_nets.number(*part.pin3));
            }
            if (part.pin4) {
                nets.pin4 = m_nets.find(m_nets.number(*part.pin4));
            }
            m_parts.push_back(nets);
        }
        m_cableNets.reserve(m_in.cables.size());
        for (const PlcCable& cable : m_in.cables) {
            m_cableNets.push_back(m_nets.find(m_nets.number(cable.hole)));
        }
        // Sized last, because the lookups above may still register new ids. After this point the
        // number of nets stays fixed.
        m_sourcesOn.resize(m_nets.size());
    }

    void addSource(int net, double voltage, double resistance) {
        // The floor of 1 Ω keeps the conductance finite. The voltage is also noted per net, for
        // the sensors' power test and for the starting voltages.
        m_model.sources.push_back({net, voltage, std::max(resistance, 1.0)});
        m_sourcesOn[net].push_back(voltage);
    }

    /// A pin is an output when it is within the list and driven.
    bool isOutput(std::int64_t pin) const { return outputLevel(m_in.dout, pin).has_value(); }

    void addCableSources() {
        for (std::size_t i = 0; i < m_in.cables.size(); ++i) {
            const PlcPinSource& source = m_in.cables[i].source;
            const int net = m_cableNets[i];
            switch (source.kind) {
            case PlcPinSource::Kind::vcc:
                // Supply and ground each sit behind 2 Ω, so a short between them still has a
                // solution: 5 V and 0 V on one net meet at 2.5 V.
                addSource(net, m_in.supplyVoltage, 2);
                break;
            case PlcPinSource::Kind::gnd:
                addSource(net, 0, 2);
                break;
            // An analog input only measures and puts no load on its net.
            case PlcPinSource::Kind::ai:
                break;
            case PlcPinSource::Kind::dio: {
                // The first match wins: a DAC voltage, then a driven level, then a pull-up. A pin
                // with none of them floats and adds no source.
                if (const double* dac = lookup(m_in.dacVolts, source.number)) {
                    addSource(net, *dac, 35);
                } else if (const auto level = outputLevel(m_in.dout, source.number)) {
                    addSource(net, *level ? m_in.logicLevel : 0, 35);
                } else if (const auto pin = asInt(source.number);
                           pin && m_in.pullUpPins.contains(*pin)) {
                    // Weak enough for anything else to override: against a ground cable's 2 Ω, a 5
                    // V pull-up leaves less than 1 mV on the net.
                    addSource(net, m_in.logicLevel, 13000);
                }
                break;
            }
            }
        }
    }

    void addSensorSources() {
        for (std::size_t i = 0; i < m_in.components.size(); ++i) {
            const PlacedComponent& part = m_in.components[i];
            if (part.kind != Kind::temperature || !m_parts[i].pin3) {
                continue;
            }
            // No voltages exist yet at this point, so power is judged by the sources sitting
            // directly on the sensor's nets. A supply that arrives through a resistor does not
            // count, while one that arrives through wires does, as those nets are joined.
            const auto& supply = m_sourcesOn[m_parts[i].pin1];
            const auto& ground = m_sourcesOn[*m_parts[i].pin3];
            const bool powered =
                std::any_of(supply.begin(), supply.end(), [](double v) { return v >= 2.5; });
            const bool grounded =
                std::any_of(ground.begin(), ground.end(), [](double v) { return v <= 0.5; });
            if (powered && grounded) {
                // 0.5 V plus 10 mV per degree, held between 0.1 V and the supply: 25 °C gives 0.75
                // V, and -50 °C would give 0 V but is raised to 0.1 V.
                const double out = std::max(
                    std::min(0.5 + 0.01 * part.temperatureCelsius, m_in.supplyVoltage), 0.1);
                addSource(m_parts[i].pin2, out, 20);
            }
        }
    }

    void addLink(int a, int b, double ohms) {
        // A part bridged by a wire has both ends on one net and carries no current. As a link it
        // would pull the net towards its own old voltage and slow the passes down.
        if (a != b) {
            m_model.links.push_back({a, b, ohms});
        }
    }

    void buildModel() {
        const std::size_t n = m_nets.size();
        m_model.solved.assign(n, false);
        for (std::size_t net = 0; net < n; ++net) {
            if (m_nets.hasEntry(static_cast<int>(net))) {
                // The entry may belong to a net that was merged into another, so the mark goes to
                // the representative; the merged net itself stays unsolved.
                m_model.solved[m_nets.find(static_cast<int>(net))] = true;
            }
        }
        // At least 5 ms, so that a dt of zero still gives the capacitors a positive resistance.
        const double step = std::max(m_in.dt, 0.005);
        for (std::size_t i = 0; i < m_in.components.size(); ++i) {
            const PlacedComponent& part = m_in.components[i];
            const PartNets& nets = m_parts[i];
            switch (part.kind) {
            case Kind::resistor:
                addLink(nets.pin1, nets.pin2, resistorOhms(part));
                break;
            case Kind::potentiometer:
                if (nets.pin3) {
                    // A 10 kΩ track split at pin2: position 0.25 gives 2500 Ω towards pin1 and
                    // 7500 Ω towards pin3. Each half keeps at least 1 Ω at the ends of travel, and
                    // without a position both halves are 5 kΩ.
                    const double upper =
                        part.position ? std::max(*part.position * 10000, 1.0) : 5000;
                    const double lower =
                        part.position ? std::max((1 - *part.position) * 10000, 1.0) : 5000;
                    addLink(nets.pin1, nets.pin2, upper);
                    addLink(nets.pin2, *nets.pin3, lower);
                }
                break;
            case Kind::photoresistor:
                addLink(nets.pin1, nets.pin2,
                        BreadboardParts::photoresistorOhms(part.effectiveLux()));
                break;
            case Kind::buzzer:
                addLink(nets.pin1, nets.pin2, 1000);
                break;
            case Kind::relay:
                // The load lies between pin1 and pin3; a relay without a pin3 is loaded between
                // its first two pins instead.
                addLink(nets.pin1, nets.pin3.value_or(nets.pin2), 10000);
                break;
            case Kind::motor:
                addLink(nets.pin1, nets.pin2, 50);
                break;
            case Kind::capacitor:
                if (nets.pin1 != nets.pin2) {
                    // Over one step a capacitor acts like a resistance of step / C behind its old
                    // voltage: 100 µF at 50 ms gives 500 Ω, a conductance of 0.002. Below 50 Ω the
                    // conductance is held at 0.02, so 1000 µF at 5 ms, which would be 5 Ω, counts
                    // as 50 Ω. A capacitor without an old voltage starts empty.
                    const double req = step / capacitorFarads(part);
                    const double g = req >= 50 ? 1 / req : 0.02;
                    m_model.capacitors.push_back(
                        {nets.pin1, nets.pin2, g, valueOr(m_in.capVoltages, part.id, 0.0)});
                }
                break;
            case Kind::led:
                if (nets.pin1 != nets.pin2) {
                    m_model.leds.push_back({nets.pin1, nets.pin2, forwardVoltage(part.ledColor)});
                }
                break;
            // Wires, buttons and transistors have already acted through the joins, and temperature
            // sensors through their sources. The remaining kinds put no load on the circuit.
            default:
                break;
            }
        }
    }

    void relax() {
        m_volts.assign(m_nets.size(), 0.0);
        for (std::size_t net = 0; net < m_volts.size(); ++net) {
            // A net with sources starts at the voltage of the first one added and the rest at 0 V,
            // which gives the fixed number of passes a closer start.
            if (m_model.solved[net] && !m_sourcesOn[net].empty()) {
                m_volts[net] = m_sourcesOn[net].front();
            }
        }
        for (int i = 0; i < passes; ++i) {
            m_volts = m_model.pass(m_volts);
        }
        // The passes alone leave some plain circuits swinging between two states (an LED
        // that conducts on every other pass): there the point every pass leaves unchanged
        // is found directly.
        const std::vector<double> next = m_model.pass(m_volts);
        double moved = 0;
        for (std::size_t net = 0; net < next.size(); ++net) {
            moved = std::max(moved, std::fabs(next[net] - m_volts[net]));
        }
        // The extra pass is only a test of rest. If the nets still move and settle finds nothing
        // either, the voltages of the 20 passes stay in use and settled is reported as false.
        if (moved <= stillTolerance) {
            m_settled = true;
        } else if (auto settled = m_model.settle(m_volts)) {
            m_volts = std::move(*settled);
            m_settled = true;
        }
    }

    void readCapacitors(Result& result) const {
        for (std::size_t i = 0; i < m_in.components.size(); ++i) {
            const PlacedComponent& part = m_in.components[i];
            if (part.kind != Kind::capacitor) {
                continue;
            }
            // The passes already charged the capacitor over dt (its conductance stands for
            // C / dt behind its old voltage), so their result is its new voltage.
            const double charged = volts(m_parts[i].pin1) - volts(m_parts[i].pin2);
            // Held between 0 V and the supply, so a capacitor charged the wrong way round is
            // stored as empty.
            double limited = std::max(std::min(charged, m_in.supplyVoltage), 0.0);
            // A NaN passes through min and max in this argument order, so it has to be caught
            // separately before it is carried into the next step.
            if (std::isnan(limited)) {
                limited = 0;
            }
            result.capVoltages[part.id] = limited;
        }
    }

    void readParts(Result& result) const {
        for (std::size_t i = 0; i < m_in.components.size(); ++i) {
            const PlacedComponent& part = m_in.components[i];
            const PartNets& nets = m_parts[i];
            const double across = volts(nets.pin1) - volts(nets.pin2);
            switch (part.kind) {
            case Kind::led: {
                const double forward = forwardVoltage(part.ledColor);
                // Taken from the voltage beyond the forward voltage: 2.4 V across an LED with 2.0
                // V forward gives 0.4 / 40 = 0.01. A reversed LED gives 0.
                result.ledCurrents[part.id] = across > forward ? (across - forward) / 40 : 0;
                break;
            }
            case Kind::transistor:
                // Without a pin3 there is no state to judge, and the part gets no entry at all
                // instead of false. The relay below does the same.
                if (nets.pin3) {
                    result.transistorStates[part.id] = volts(nets.pin2) - volts(*nets.pin3) >= 0.65;
                }
                break;
            case Kind::buzzer:
            case Kind::motor:
                // The sign counts: connected the wrong way round, the difference is negative and
                // the part stays inactive.
                result.activeParts[part.id] = across >= 2.5;
                break;
            case Kind::relay:
                if (nets.pin3) {
                    // Both pins are measured against pin3: pin2 has to be 4.0 V above it and pin1
                    // 2.5 V. With pin3 at 0 V, a 3.3 V level on pin2 is therefore too low.
                    result.activeParts[part.id] = volts(nets.pin2) - volts(*nets.pin3) >= 4.0 &&
                                                  volts(nets.pin1) - volts(*nets.pin3) >= 2.5;
                }
                break;
            default:
                break;
            }
        }
    }

    // The number of the first digital cable, in layout order, that ends on this net, or none.
    // Supply, ground and analog cables do not count.
    std::optional<std::int64_t> boardPin(int net) const {
        for (std::size_t i = 0; i < m_in.cables.size(); ++i) {
            if (m_in.cables[i].source.kind == PlcPinSource::Kind::dio && m_cableNets[i] == net) {
                return m_in.cables[i].source.number;
            }
        }
        return std::nullopt;
    }

    bool hasPullUp(int net) const {
        for (std::size_t i = 0; i < m_in.components.size(); ++i) {
            if (m_in.components[i].kind != Kind::resistor) {
                continue;
            }
            const int a = m_parts[i].pin1;
            const int b = m_parts[i].pin2;
            // Exactly one end has to lie on the net, which rules out a bridged resistor, and the
            // other end has to be at 3.0 V or more. The resistance itself plays no part.
            if ((a == net) != (b == net) && volts(a == net ? b : a) >= 3.0) {
                return true;
            }
        }
        return false;
    }

    // Fills in, per device, the board pin on its data line, whether its supply is sufficient,
    // whether the line is pulled up and a second board pin where there is one. Only the dallas
    // part has its pull-up looked for; the others report true. A part that lacks a pin it needs
    // gets no entry.
    void readDevices(Result& result) const {
        for (std::size_t i = 0; i < m_in.components.size(); ++i) {
            const PlacedComponent& part = m_in.components[i];
            const PartNets& n = m_parts[i];
            if (!n.pin3) {
                continue;
            }
            BreadboardSolver::DeviceLink link;
            switch (part.kind) {
            case Kind::dht22:
                link = {boardPin(n.pin2), volts(n.pin1) - volts(*n.pin3) >= 3.0, true, {}};
                break;
            case Kind::servo:
                link = {boardPin(n.pin1), volts(n.pin2) - volts(*n.pin3) >= 4.0, true, {}};
                break;
            // Its supply is on pin3 and its ground on pin1, the reverse of the dht22, hence the
            // swapped difference.
            case Kind::dallas:
                link = {
                    boardPin(n.pin2), volts(*n.pin3) - volts(n.pin1) >= 3.0, hasPullUp(n.pin2), {}};
                break;
            case Kind::hcsr04:
            case Kind::lcdModule:
            case Kind::tm1637Module:
            case Kind::oledModule: {
                if (!n.pin4) {
                    continue;
                }
                // In pin order, so n[0] in moduleLink is pin1 and n[3] is pin4.
                const int nets[] = {n.pin1, n.pin2, *n.pin3, *n.pin4};
                link = moduleLink(part.kind, nets);
                break;
            }
            default:
                continue;
            }
            result.devices[part.id] = link;
        }
    }

    // Each kind has its own pin order. Power is measured from pin1 to pin4 for hcsr04, from pin3
    // to pin4 for tm1637Module, and from pin2 to pin1 for the other two, which differ only in
    // which of pin3 and pin4 comes first in the link.
    BreadboardSolver::DeviceLink moduleLink(Kind kind, const int (&n)[4]) const {
        switch (kind) {
        case Kind::hcsr04:
            return {boardPin(n[1]), volts(n[0]) - volts(n[3]) >= 4.0, true, boardPin(n[2])};
        case Kind::lcdModule:
            return {boardPin(n[2]), volts(n[1]) - volts(n[0]) >= 3.0, true, boardPin(n[3])};
        case Kind::tm1637Module:
            return {boardPin(n[0]), volts(n[2]) - volts(n[3]) >= 3.0, true, boardPin(n[1])};
        default:
            return {boardPin(n[3]), volts(n[1]) - volts(n[0]) >= 3.0, true, boardPin(n[2])};
        }
    }

    void readNets(Result& result) const {
        for (std::size_t net = 0; net < m_nets.size(); ++net) {
            if (m_nets.hasEntry(static_cast<int>(net))) {
                const int id = static_cast<int>(net);
                // Reported under the net's own id but read from its representative, so all members
                // of a joined group show the same voltage. Ids that were only looked up, without
                // an entry, are left out.
                result.netVoltages[m_nets.id(id)] = volts(m_nets.root(id));
            }
        }
    }

    void readBoard(Result& result) const {
        for (std::size_t i = 0; i < m_in.cables.size(); ++i) {
            const PlcPinSource& source = m_in.cables[i].source;
            const double v = volts(m_cableNets[i]);
            if (source.kind == PlcPinSource::Kind::ai) {
                result.aiVoltages[source.number] = v;
            } else if (source.kind == PlcPinSource::Kind::dio && !isOutput(source.number)) {
                result.diStates[source.number] = v >= m_in.logicLevel / 2;
                if (const int* input = lookup(m_in.sharedAnalogPins, source.number)) {
                    result.aiVoltages[*input] = v;
                }
            }
        }
    }

    const BreadboardSolver::Inputs& m_in;
    Nets m_nets;
    std::vector<PartNets> m_parts;
    std::vector<int> m_cableNets;
    /// The voltages of the sources on each net, in the order they were added.
    std::vector<std::vector<double>> m_sourcesOn;
    BreadboardRelaxation m_model;
    std::vector<double> m_volts;
    bool m_settled = false;
};

} // namespace

BreadboardSolver::SimulationResult BreadboardSolver::solve(const Inputs& inputs) {
    return Solve(inputs).run();
}

} // namespace tarvik
