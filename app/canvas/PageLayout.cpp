/*
 * Turns stored connections into drawable wires and finds what lies at a point of the page.
 * addWires() relies on blocks being filled already and also notes which inputs and parameters are
 * connected. The searches by point run backwards through order or wires, so of overlapping items
 * the later one wins. The pointers they return lead into this layout's own containers and hold
 * only while those stay unchanged.
 */
#include "canvas/PageLayout.h"

#include "canvas/PageMath.h"
#include "canvas/WireRoutes.h"

#include <cmath>
#include <cstddef>

namespace tarvik {

namespace {

constexpr qreal pinReach = 4;
constexpr qreal pinHalfHeight = 7;
constexpr qreal blockReach = 2;

bool withinPin(const QPointF& pin, const QPointF& point, qreal slop) {
    // The slop widens the reach sideways only: with 10 a pin is met up to 14 to either side but
    // still just 7 above or below.
    return std::abs(pin.x() - point.x()) <= slop + pinReach &&
           std::abs(pin.y() - point.y()) <= pinHalfHeight;
}

// A pin index of a wire within 0 ..< count, or none.
std::optional<int> pinIndex(std::optional<std::int64_t> stored, std::size_t count) {
    // A missing index counts as pin 0. With three pins 0 to 2 pass, while -1 and 3 give none.
    const std::int64_t index = stored.value_or(0);
    if (index < 0 || static_cast<std::uint64_t>(index) >= count) {
        return std::nullopt;
    }
    return static_cast<int>(index);
}

} // namespace

void PageLayout::addWires(const std::vector<QvnConnection>& connections, bool isParam) {
    for (const QvnConnection& connection : connections) {
        const auto source = blocks.find(connection.outModuleID().value_or(0));
        const auto target = blocks.find(connection.inModuleID().value_or(0));
        // Both ends must be blocks of this page; a connection leading elsewhere is not drawn here.
        if (source == blocks.end() || target == blocks.end()) {
            continue;
        }
        const BlockLayout& from = source->second;
        const BlockLayout& to = target->second;
        const std::optional<int> output = pinIndex(connection.outPinID(), from.outputs.size());
        const std::optional<int> input =
            pinIndex(connection.inPinID(), isParam ? to.params.size() : to.inputs.size());
        // Checked before the points and the output type are fetched, since both are looked up by
        // these indexes.
        if (!output || !input) {
            continue;
        }
        const QPointF start = from.outputPoint(*output);
        const QPointF end = isParam ? to.paramPoint(*input) : to.inputPoint(*input);
        (isParam ? connectedParams : connectedInputs)
            .insert({connection.inModuleID().value_or(0), *input});

        WireLayout wire{connection, isParam, {}, from.outputs[*output].type};
        // A hidden wire gets just its two ends and skips the routing through its stored points.
        wire.path = wire.isHidden() ? std::vector<QPointF>{start, end}
                                    : WireRoutes::routePath(connection.points(), start, end);
        wires.push_back(std::move(wire));
    }
}

std::optional<PageLayout::PinHit> PageLayout::pin(const QPointF& point, qreal slop) const {
    for (auto id = order.rbegin(); id != order.rend(); ++id) {
        const auto found = blocks.find(*id);
        if (found == blocks.end()) {
            continue;
        }
        const BlockLayout& block = found->second;
        // A coarse test that spares the pin comparisons for distant blocks. The frame grows by 2
        // plus the slop at the sides, but only by 2 above and below.
        const QRectF reach =
            block.frame.adjusted(-(blockReach + slop), -blockReach, blockReach + slop, blockReach);
        if (!halfOpenContains(reach, point)) {
            continue;
        }
        // Outputs are tried before inputs and inputs before parameters, so an output wins where
        // their reaches overlap. Within a group the first pin in reach is taken, not the nearest.
        for (std::size_t i = 0; i < block.outputs.size(); ++i) {
            const QPointF at = block.outputPoint(static_cast<int>(i));
            if (withinPin(at, point, slop)) {
                return PinHit{
                    {*id, PinRef::Side::output, static_cast<int>(i)}, at, block.outputs[i].type};
            }
        }
        for (std::size_t i = 0; i < block.inputs.size(); ++i) {
            const QPointF at = block.inputPoint(static_cast<int>(i));
            if (withinPin(at, point, slop)) {
                return PinHit{
                    {*id, PinRef::Side::input, static_cast<int>(i)}, at, block.inputs[i].type};
            }
        }
        for (std::size_t i = 0; i < block.params.size(); ++i) {
            const QPointF at = block.paramPoint(static_cast<int>(i));
            if (withinPin(at, point, slop)) {
                return PinHit{
                    {*id, PinRef::Side::parameter, static_cast<int>(i)}, at, block.params[i].type};
            }
        }
    }
    return std::nullopt;
}

const WireLayout* PageLayout::wire(const QPointF& point, qreal tolerance) const {
    // The last wire within the tolerance is taken, even when an earlier one runs closer to the
    // point.
    for (auto wire = wires.rbegin(); wire != wires.rend(); ++wire) {
        const std::optional<WireLayout::Segment> segment = wire->nearestSegment(point);
        if (segment && segment->distance <= tolerance) {
            return &*wire;
        }
    }
    return nullptr;
}

const WireLayout* PageLayout::wire(const PinRef& target) const {
    // Wires are looked up by the pin they lead to, which is an input or a parameter.
    if (target.side == PinRef::Side::output) {
        return nullptr;
    }
    for (const WireLayout& wire : wires) {
        if (wire.target() == target) {
            return &wire;
        }
    }
    return nullptr;
}

const BlockLayout* PageLayout::block(const QPointF& point) const {
    for (auto id = order.rbegin(); id != order.rend(); ++id) {
        const auto found = blocks.find(*id);
        // Tests the bare frame, so a press just beside it misses here although pin() may still
        // find a pin.
        if (found != blocks.end() && halfOpenContains(found->second.frame, point)) {
            return &found->second;
        }
    }
    return nullptr;
}

} // namespace tarvik
