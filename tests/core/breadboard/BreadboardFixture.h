/*
 * Builds board layouts in memory and runs the solver on them without any settings store. A test
 * fills a TestLayout through add and cable, adjusts the returned records if it needs to, and hands
 * the layout to a TestSolve, whose fields supply the rest of the solver's input. The call is
 * const, so capVoltages stays as the test set it from one solve to the next.
 */
#pragma once

// Small layouts for the breadboard tests: parts and cables with readable ids, and a solve
// with the school board's defaults.

#include "breadboard/BreadboardSolver.h"
#include "breadboard/PlacedComponent.h"
#include "breadboard/PlcCable.h"

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace tarvik::testing {

/// A UUID whose last group is the number.
inline std::string testId(int number) {
    char text[40];
    std::snprintf(text, sizeof text, "00000000-0000-4000-8000-%012d", number);
    return text;
}

struct TestLayout {
    std::vector<PlacedComponent> components;
    std::vector<PlcCable> cables;

    // The id comes from the size before the insertion, so the first part is testId(1). The
    // reference points into the vector and may dangle after the next add.
    PlacedComponent& add(ComponentKind kind, BreadboardHole pin1, BreadboardHole pin2,
                         std::optional<BreadboardHole> pin3 = std::nullopt) {
        components.push_back(PlacedComponent::make(testId(static_cast<int>(components.size()) + 1),
                                                   kind, std::move(pin1), std::move(pin2),
                                                   std::move(pin3)));
        return components.back();
    }
    // Cables number from 1000, so their ids stay apart from those of up to 999 parts.
    PlcCable& cable(PlcPinSource source, BreadboardHole hole) {
        cables.push_back(PlcCable::make(testId(1000 + static_cast<int>(cables.size())), source,
                                        std::move(hole)));
        return cables.back();
    }
};

struct TestSolve {
    // Forty outputs, all without a value until a test sets one.
    std::vector<std::optional<bool>> dout = std::vector<std::optional<bool>>(40);
    std::map<std::string, double> capVoltages;
    std::map<int, int> sharedAnalogPins;
    std::set<int> pullUpPins;
    double supplyVoltage = 5;
    double dt = 0.04;
    double logicLevel = 5;
    std::map<int, double> dacVolts;

    BreadboardSolver::SimulationResult operator()(const TestLayout& layout) const {
        return BreadboardSolver::solve({layout.components, layout.cables, dout, capVoltages,
                                        sharedAnalogPins, pullUpPins, supplyVoltage, dt, logicLevel,
                                        dacVolts});
    }
};

} // namespace tarvik::testing
