#include "simulator/RadioBlocks.h"

#include "simulator/BehaviourRegistry.h"
#include "simulator/BlockContext.h"

#include <algorithm>
#include <cstdint>

namespace tarvik::RadioBlocks {

namespace {

/// The signal strength a packet of the program's own radio arrives with.
constexpr std::int16_t ownRssi = -45;

std::int64_t groupOf(const BlockContext& context, int slot) {
    return std::clamp<std::int64_t>(context.readInt16(slot), 0, 255);
}

namespace send {

enum Pin { tr, x, group };

/// Sends on the first run with a true trigger, then on every rising edge of the trigger and in
/// every cycle the trigger stays true while the value changes.
void run(BlockContext& context) {
    const bool trigger = context.readMarkedBool(tr);
    const std::int16_t value = context.readInt16(x);
    const std::int64_t g = groupOf(context, group);
    const bool unchanged =
        context.state("init") != 0 && context.state("tr") == 1 && context.state("x") == value;
    if (trigger && !unchanged) {
        SimMicrobit& radio = context.sim().microbit;
        SimMicrobit::Packet& packet = radio.radio[g];
        packet = {value, packet.seq + 1, ownRssi};
        radio.lastTx = SimMicrobit::Transmission{g, value, packet.seq};
    }
    context.setState("tr", trigger ? 1 : 0);
    context.setState("x", value);
    context.setState("init", 1);
}

} // namespace send

namespace receive {

enum Pin { group };

/// Output 1 is true in the first cycle after a new packet of the group.
void run(BlockContext& context) {
    const auto& mailbox = context.sim().microbit.radio;
    const auto found = mailbox.find(groupOf(context, group));
    if (found == mailbox.end()) {
        context.setOutput(1, SimValue(false));
        return;
    }
    const SimMicrobit::Packet& packet = found->second;
    const std::int64_t seen = context.state("seq");
    context.setState("seq", packet.seq);
    context.setOutput(0, SimValue(packet.value));
    context.setOutput(1, SimValue(seen != packet.seq));
    context.setOutput(2, SimValue(packet.rssi));
}

} // namespace receive

} // namespace

void registerBehaviours(BehaviourRegistry& registry) {
    registry.add({"MicrobitRadioSend"}, send::run, {"Tr", "X", "Group"});
    registry.add({"MicrobitRadioRecv"}, receive::run, {"Group"});
}

} // namespace tarvik::RadioBlocks
