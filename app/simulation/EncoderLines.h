#pragma once

#include <functional>
#include <memory>

namespace tarvik {

class Simulator;

/// The ZariZez encoder's quadrature lines A (DI5) and B (DI6) and their phase. Phase
/// sequences still running hold this object and their own way to the simulator, so they
/// finish their cycle even after the board view is gone.
class EncoderLines : public std::enable_shared_from_this<EncoderLines> {
public:
    using Perform = std::function<void(const std::function<void(Simulator&)>&)>;

    static constexpr int lineA = 5;
    static constexpr int lineB = 6;
    static constexpr int transitionMs = 15;

    int phase() const { return m_phase; }
    /// The line code of a phase: bit 0 line A, bit 1 line B.
    static int code(int phase);
    /// One detent's four transitions, the first now and the rest 15 ms apart.
    void runQuadrature(int direction, Perform perform);

private:
    void transition(int direction, int remaining, const Perform& perform);

    int m_phase = 0;
};

} // namespace tarvik
