#pragma once

namespace tarvik {
class BehaviourRegistry;
}

/// The micro:bit radio blocks. The radio is one mailbox per group inside the simulator, holding
/// the group's last packet: the program's senders and the board view fill it, the receivers
/// read it, so a program can talk to itself and the user can play the other party.
namespace tarvik::RadioBlocks {

/// Adds "MicrobitRadioSend" and "MicrobitRadioRecv".
void registerBehaviours(BehaviourRegistry& registry);

} // namespace tarvik::RadioBlocks
