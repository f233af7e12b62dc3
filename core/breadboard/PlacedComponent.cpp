/*
 * Creates parts with default settings and lists the holes they occupy, with module building on
 * make to lay four pins side by side.
 */
#include "breadboard/PlacedComponent.h"

#include "Uuid.h"

namespace tarvik {

PlacedComponent PlacedComponent::make(std::string id, ComponentKind kind, BreadboardHole pin1,
                                      BreadboardHole pin2, std::optional<BreadboardHole> pin3) {
    PlacedComponent part;
    part.id = std::move(id);
    part.kind = kind;
    part.pin1 = std::move(pin1);
    part.pin2 = std::move(pin2);
    part.pin3 = std::move(pin3);
    return part;
}

std::optional<PlacedComponent> PlacedComponent::module(ComponentKind kind,
                                                       const BreadboardHole& at) {
    // The fourth pin lands three columns to the right, so column 27 is the last start and puts it
    // in column 30.
    if (!isFourPinModule(kind) || !at.isTerminal() || at.column > 27) {
        return std::nullopt;
    }
    const auto hole = [&](std::int64_t offset) {
        return BreadboardHole::row(at.letter, at.column + offset);
    };
    PlacedComponent part = make(newUuidText(), kind, hole(0), hole(1), hole(2));
    // Set separately because make takes three holes at most.
    part.pin4 = hole(3);
    return part;
}

// Gives two to four holes, skipping pins that are not set.
std::vector<BreadboardHole> PlacedComponent::holes() const {
    std::vector<BreadboardHole> all = {pin1, pin2};
    if (pin3) {
        all.push_back(*pin3);
    }
    if (pin4) {
        all.push_back(*pin4);
    }
    return all;
}

} // namespace tarvik
