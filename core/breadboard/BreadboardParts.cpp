/*
 * Holds the catalogue tables as function-local statics, built on the first call and handed out by
 * reference, and looks part values up in them by stored index. A bad index gives a null pointer,
 * which leaves the fallback value to the caller.
 */
#include "breadboard/BreadboardParts.h"

#include <algorithm>
#include <cmath>

namespace tarvik::BreadboardParts {

namespace {

// The signed index is checked before the cast, because a negative one would turn into a huge
// unsigned number. The pointer refers into the static table and must not be freed.
template <typename T> const double* valueAt(const std::vector<T>& table, std::int64_t index) {
    if (index < 0 || index >= static_cast<std::int64_t>(table.size())) {
        return nullptr;
    }
    return &table[static_cast<std::size_t>(index)].second;
}

} // namespace

const std::vector<std::pair<std::string, double>>& resistors() {
    static const std::vector<std::pair<std::string, double>> table = {
        {"1 kΩ", 1000}, {"4,7 kΩ", 4700}, {"10 kΩ", 10000}, {"47 kΩ", 47000}, {"100 kΩ", 100000},
        {"100 Ω", 100}, {"220 Ω", 220},   {"330 Ω", 330},   {"470 Ω", 470},   {"2,2 kΩ", 2200}};
    return table;
}

const std::vector<std::pair<std::string, double>>& capacitors() {
    static const std::vector<std::pair<std::string, double>> table = {
        {"100 µF", 0.0001}, {"470 µF", 0.00047}, {"1000 µF", 0.001},
        {"10 µF", 0.00001}, {"47 µF", 0.000047}, {"220 µF", 0.00022}};
    return table;
}

const std::vector<double>& supplyVoltages() {
    static const std::vector<double> table = {5.0, 6.0, 9.0, 12.0};
    return table;
}

const std::vector<std::string>& analogScales() {
    static const std::vector<std::string> table = {"Podle desky", "0–100 (Braxo)",
                                                   "0–1023 (Arduino)", "mV (1 = 1 mV)"};
    return table;
}

const double* resistance(std::int64_t index) {
    return valueAt(resistors(), index);
}

const double* capacitance(std::int64_t index) {
    return valueAt(capacitors(), index);
}

double photoresistorOhms(double lux) {
    const double light = std::max(lux, 0.01);
    // A power law through 15 kΩ at 10 lux: 100 lux gives about 3 kΩ. The 0.01 lux floor keeps the
    // power finite in darkness, at about 1.9 MΩ, and the 80 Ω floor takes over near 17,700 lux.
    return std::max(15000.0 * std::pow(light / 10.0, -0.7), 80.0);
}

} // namespace tarvik::BreadboardParts
