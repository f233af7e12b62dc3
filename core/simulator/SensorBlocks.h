#pragma once

namespace tarvik {
class BehaviourRegistry;
}

/// The sensor blocks and the micro:bit's inputs. The bus sensors give fixed plausible readings
/// the user can override; the encoder and the micro:bit blocks read the simulated board inputs
/// the board view sets. The sound block also drives the micro:bit's speaker.
namespace tarvik::SensorBlocks {

/// Adds "DS18B20", "DHT22", "Distance", "Encoder", "MicrobitButtons", "MicrobitTouch",
/// "MicrobitLight", "MicrobitTemperature", "MicrobitMotion" and "MicrobitSound".
void registerBehaviours(BehaviourRegistry& registry);

} // namespace tarvik::SensorBlocks
