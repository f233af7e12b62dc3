#pragma once

namespace tarvik {
class BehaviourRegistry;
}

/// The display blocks: character LCD, OLED texts and bars, TM1637 digits, RGB pixel strips and
/// the micro:bit matrix. They write the simulator's displays with what the real devices would
/// show, texts through the display-byte character set.
namespace tarvik::DisplayBlocks {

/// Adds "LcdConfig", "LcdPrint", "OledConfig", "OledPrint", "OledBar", "TM1637", "RgbLed",
/// "MicrobitMatrix", "MicrobitDisplay" and "MicrobitPixel".
void registerBehaviours(BehaviourRegistry& registry);

} // namespace tarvik::DisplayBlocks
