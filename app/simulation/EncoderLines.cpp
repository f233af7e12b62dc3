/*
 * Plays one encoder detent as four timed phase steps, each sent as levels on two input lines.
 */
#include "simulation/EncoderLines.h"

#include "simulation/BoardTimer.h"
#include "simulator/Simulator.h"

#include <array>

namespace tarvik {

int EncoderLines::code(int phase) {
    static constexpr std::array<int, 4> codes{0, 1, 3, 2};
    return codes[std::size_t(phase & 3)];
}

void EncoderLines::runQuadrature(int direction, Perform perform) {
    transition(direction, 4, perform);
}

void EncoderLines::transition(int direction, int remaining, const Perform& perform) {
    // Adding 4 keeps the phase from going negative: from 0, direction -1 gives 3.
    m_phase = (m_phase + direction + 4) % 4;
    const int lines = code(m_phase);
    if (perform) {
        perform([lines](Simulator& sim) { sim.setDigitalInput(lineA, (lines & 1) != 0); });
        perform([lines](Simulator& sim) { sim.setDigitalInput(lineB, (lines & 2) != 0); });
    }
    if (remaining > 1) {
        // The timer's callback owns a reference to this object, so the object must already be held
        // by a shared_ptr.
        BoardTimer::current().after(std::chrono::milliseconds(transitionMs),
                                    [self = shared_from_this(), direction, remaining, perform] {
                                        self->transition(direction, remaining - 1, perform);
                                    });
    }
}

} // namespace tarvik
