/*
 * Computes the net voltages of a resistive network with capacitors and LEDs in two ways. pass
 * moves each solved net to its weighted mean once, from sums that passSums gathers; settle looks
 * for the voltages at rest directly, by Newton steps that energy keeps from overshooting. Both
 * share one fixed point, since the energy's slope at a net is zero exactly where the net sits at
 * its mean. Every vector is indexed by net number, so the voltages passed in must be as long as
 * solved.
 */
#include "breadboard/BreadboardRelaxation.h"

#include <Eigen/SparseCholesky>
#include <Eigen/SparseCore>

#include <algorithm>
#include <cmath>

namespace tarvik {

namespace {

// A net at or below this total conductance stays put, which also keeps pass from dividing by zero.
// Both pass and settle use it, so they agree on which nets can move.
constexpr double minimumConductance = 0.000001;
constexpr int maxNewtonSteps = 50;
// The largest move of a net, in volts, below which settle takes a step as its last.
constexpr double converged = 1e-7;
// Added to every diagonal entry of the matrix. A group of unknown nets with no path to a source or
// a fixed net would otherwise make it singular. The gradient does not contain it, so it alters the
// step but not the point of rest.
constexpr double diagonal = 1e-9;

/// Sums of one pass, accumulated element by element in the pass's order (sources, links,
/// capacitors, LEDs), so that each net's sums come out in exactly the order a net-by-net visit
/// would add them.
struct Sums {
    std::vector<double> current;
    std::vector<double> conductance;
};

Sums passSums(const BreadboardRelaxation& model, const std::vector<double>& old) {
    const std::size_t n = old.size();
    Sums sums{std::vector<double>(n, 0.0), std::vector<double>(n, 0.0)};
    auto& current = sums.current;
    auto& conductance = sums.conductance;
    for (const auto& source : model.sources) {
        current[source.net] += source.voltage / source.resistance;
        conductance[source.net] += 1 / source.resistance;
    }
    for (const auto& link : model.links) {
        current[link.a] += old[link.b] / link.resistance;
        conductance[link.a] += 1 / link.resistance;
        current[link.b] += old[link.a] / link.resistance;
        conductance[link.b] += 1 / link.resistance;
    }
    for (const auto& cap : model.capacitors) {
        // Each side is pulled to the other side's old voltage shifted by the held one. With the
        // minus side at 0 V, 3 V held and a conductance of 0.02, the plus side gains 0.06 of
        // current and 0.02 of conductance, a pull towards 3 V.
        current[cap.plus] += (old[cap.minus] + cap.voltage) * cap.conductance;
        conductance[cap.plus] += cap.conductance;
        current[cap.minus] += (old[cap.plus] - cap.voltage) * cap.conductance;
        conductance[cap.minus] += cap.conductance;
    }
    for (const auto& led : model.leds) {
        const double anode = old[led.anode];
        // Judged by the voltages at the start of the pass. A blocked LED adds neither current nor
        // conductance, so it can switch from one pass to the next. With 5 V on the anode, 0 V on
        // the cathode and 2 V forward, the anode is pulled to 2 V and the cathode to 3 V.
        if (anode - old[led.cathode] > led.forward) {
            const double g = BreadboardRelaxation::ledConductance;
            current[led.anode] += (old[led.cathode] + led.forward) * g;
            conductance[led.anode] += g;
            current[led.cathode] += (anode - led.forward) * g;
            conductance[led.cathode] += g;
        }
    }
    return sums;
}

/// The energy whose minimum every pass leaves unchanged: ½ g ΔV² of each resistance and
/// capacitor, and ½ g of an LED's excess over its forward voltage, squared.
double energy(const BreadboardRelaxation& model, const std::vector<double>& v) {
    double e = 0;
    for (const auto& s : model.sources) {
        const double d = v[s.net] - s.voltage;
        e += 0.5 * d * d / s.resistance;
    }
    for (const auto& link : model.links) {
        const double d = v[link.a] - v[link.b];
        e += 0.5 * d * d / link.resistance;
    }
    for (const auto& cap : model.capacitors) {
        const double d = v[cap.plus] - v[cap.minus] - cap.voltage;
        e += 0.5 * cap.conductance * d * d;
    }
    for (const auto& led : model.leds) {
        // Clamping at zero makes both the term and its slope vanish at the forward voltage, so the
        // energy has no jump where the LED switches.
        const double d = std::max(0.0, v[led.anode] - v[led.cathode] - led.forward);
        e += 0.5 * BreadboardRelaxation::ledConductance * d * d;
    }
    return e;
}

} // namespace

std::vector<double> BreadboardRelaxation::pass(const std::vector<double>& old) const {
    const Sums sums = passSums(*this, old);
    std::vector<double> next = old;
    for (std::size_t net = 0; net < old.size(); ++net) {
        if (solved[net] && sums.conductance[net] > minimumConductance) {
            // For example, 5 V behind 2 Ω and a 1000 Ω link to a net at 0 V give 2.5 / 0.501,
            // about 4.99 V.
            next[net] = sums.current[net] / sums.conductance[net];
        }
    }
    return next;
}

std::optional<std::vector<double>>
BreadboardRelaxation::settle(const std::vector<double>& start) const {
    const std::size_t n = start.size();
    // A net that a pass leaves where it is (not solved, or with almost no conductance) keeps
    // its voltage; the others are the unknowns.
    const Sums atStart = passSums(*this, start);
    // Row of the net in the equations, or -1 for a net that keeps its voltage. The choice is made
    // once, from the start voltages, and holds for all steps.
    std::vector<int> unknown(n, -1);
    int count = 0;
    for (std::size_t net = 0; net < n; ++net) {
        if (solved[net] && atStart.conductance[net] > minimumConductance) {
            unknown[net] = count++;
        }
    }
    std::vector<double> v = start;
    if (count == 0) {
        return v;
    }
    Eigen::SimplicialLDLT<Eigen::SparseMatrix<double>> solver;
    std::vector<Eigen::Triplet<double>> entries;
    for (int step = 0; step < maxNewtonSteps; ++step) {
        entries.clear();
        Eigen::VectorXd gradient = Eigen::VectorXd::Zero(count);
        for (int i = 0; i < count; ++i) {
            entries.emplace_back(i, i, diagonal);
        }
        // One conductance g between nets a and b pulling a - b towards `offset`.
        const auto pair = [&](int a, int b, double g, double offset) {
            // A fixed net enters only through its voltage in d; it gets no row, so the other side
            // alone receives the gradient and the diagonal entry.
            const double d = v[a] - v[b] - offset;
            const int ia = unknown[a];
            const int ib = unknown[b];
            if (ia >= 0) {
                gradient[ia] += g * d;
                entries.emplace_back(ia, ia, g);
            }
            if (ib >= 0) {
                gradient[ib] -= g * d;
                entries.emplace_back(ib, ib, g);
            }
            if (ia >= 0 && ib >= 0) {
                entries.emplace_back(ia, ib, -g);
                entries.emplace_back(ib, ia, -g);
            }
        };
        for (const auto& s : sources) {
            if (const int i = unknown[s.net]; i >= 0) {
                gradient[i] += (v[s.net] - s.voltage) / s.resistance;
                entries.emplace_back(i, i, 1 / s.resistance);
            }
        }
        for (const auto& link : links) {
            pair(link.a, link.b, 1 / link.resistance, 0);
        }
        for (const auto& cap : capacitors) {
            pair(cap.plus, cap.minus, cap.conductance, cap.voltage);
        }
        for (const auto& led : leds) {
            // Tested again at every step, which is why the matrix is rebuilt each time.
            if (v[led.anode] - v[led.cathode] > led.forward) {
                pair(led.anode, led.cathode, ledConductance, led.forward);
            }
        }
        Eigen::SparseMatrix<double> hessian(count, count);
        // Entries for the same cell are summed here, so every element can add its share
        // separately.
        hessian.setFromTriplets(entries.begin(), entries.end());
        solver.compute(hessian);
        if (solver.info() != Eigen::Success) {
            return std::nullopt;
        }
        const Eigen::VectorXd delta = solver.solve(-gradient);
        const double before = energy(*this, v);
        double scale = 1;
        std::vector<double> trial = v;
        // A full step is exact while no LED switches. If one does, the energy may rise, and the
        // step is halved until it no longer does: 1, 1/2, 1/4 and so on, for at most 40 tries.
        for (int halving = 0; halving < 40; ++halving) {
            for (std::size_t net = 0; net < n; ++net) {
                if (unknown[net] >= 0) {
                    trial[net] = v[net] + scale * delta[unknown[net]];
                }
            }
            if (energy(*this, trial) <= before) {
                break;
            }
            scale /= 2;
        }
        double moved = 0;
        for (std::size_t net = 0; net < n; ++net) {
            moved = std::max(moved, std::fabs(trial[net] - v[net]));
        }
        if (!std::isfinite(moved)) {
            return std::nullopt;
        }
        v = trial;
        if (moved < converged) {
            return v;
        }
    }
    // Out of steps: the caller gets none and has to keep voltages of its own.
    return std::nullopt;
}

} // namespace tarvik
