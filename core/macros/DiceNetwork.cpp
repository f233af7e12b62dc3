/*
 * Counts generator pulses and turns the count into 1 to 6 through its remainder after division by
 * 6: a count of 14 leaves 2 and gives 3.
 */
#include "macros/TemplateNetworks.h"

#include "macros/MacroBuilder.h"

namespace tarvik {

void buildDice(MacroBuilder& b) {
    QvnModule generator = b.place("PulseGen", 1, 0);
    QvnModule counter = b.place("Counter", 2, 0);
    QvnModule divider = b.place("Div", 3, 0);
    b.enableOption(divider, "MODULO_VISIBLE");
    b.setValue(divider, 2, "6");
    // A negative remainder would otherwise fall below the range.
    QvnModule positive = b.place("IAbs", 4, 0);
    QvnModule plusOne = b.place("IAdd", 5, 0);
    b.setValue(plusOne, 2, "1");

    b.connect({b.inputs(), 0}, generator, 1);
    b.connect({generator, 1}, counter, 1);
    b.connect({counter, 0}, divider, 1);
    b.connect({divider, 1}, positive, 1);
    b.connect({positive, 0}, plusOne, 1);
    b.connect({plusOne, 0}, b.outputs(), 0);
}

} // namespace tarvik
