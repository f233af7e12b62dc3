#pragma once

#include <optional>
#include <vector>

namespace tarvik {

/// The breadboard's nets as the solver relaxes them, resolved to dense net numbers: sources
/// behind resistances, resistive links, capacitors as conductances behind their voltage and
/// LEDs as forward voltages behind 25 Ω. Only the nets marked `solved` change.
struct BreadboardRelaxation {
    struct Source {
        int net;
        double voltage;
        double resistance;
    };
    struct Link {
        int a;
        int b;
        double resistance;
    };
    struct Capacitor {
        int plus;
        int minus;
        double conductance;
        /// The voltage it held before, plus side minus minus side.
        double voltage;
    };
    struct Led {
        int anode;
        int cathode;
        double forward;
    };

    /// A conducting LED's conductance, 1 / 25 Ω.
    static constexpr double ledConductance = 0.04;

    std::vector<bool> solved;
    /// In the order they were added; each net takes its own in that order.
    std::vector<Source> sources;
    /// Links, capacitors and LEDs between two different nets, in layout order.
    std::vector<Link> links;
    std::vector<Capacitor> capacitors;
    std::vector<Led> leds;

    /// One pass: every solved net moves to the weighted mean its neighbours pull it to, read
    /// from the voltages at the start of the pass; a net with almost no conductance stays.
    std::vector<double> pass(const std::vector<double>& old) const;
    /// The voltages every pass leaves unchanged, found by Newton steps on the circuit's energy
    /// from the given start; none when the steps do not converge.
    std::optional<std::vector<double>> settle(const std::vector<double>& start) const;
};

} // namespace tarvik
