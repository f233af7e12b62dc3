/*
 * Gives an RC circuit its id, its time constant and the text of a duration.
 */
#include "breadboard/RcCircuit.h"

#include "Uuid.h"
#include "breadboard/BreadboardParts.h"
#include "simulator/NumberText.h"

#include <algorithm>

namespace tarvik {

RcCircuit RcCircuit::make() {
    RcCircuit circuit;
    // operator== compares the id too, so two new circuits with equal settings still differ.
    circuit.id = newUuidText();
    return circuit;
}

double RcCircuit::tau() const {
    const double* ohms = BreadboardParts::resistance(resistor);
    const double* farads = BreadboardParts::capacitance(capacitor);
    if (ohms == nullptr || farads == nullptr) {
        return 1;
    }
    // Ohms times farads are seconds: 47000 × 0.0001 = 4.7.
    return *ohms * *farads;
}

std::string RcCircuit::durationText(double seconds) {
    if (seconds >= 1) {
        std::string text = NumberText::fixed(seconds, 2);
        std::replace(text.begin(), text.end(), '.', ',');
        return text + " s";
    }
    return NumberText::fixed(seconds * 1000, 0) + " ms";
}

} // namespace tarvik
