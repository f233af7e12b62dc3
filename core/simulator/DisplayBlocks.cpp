/*
 * Turns the display blocks' pins and settings into writes on the simulator's one shared display
 * state, covering LCD, OLED, TM1637, RGB LED and micro:bit matrix. Each inner namespace pairs an
 * enum of pin slots with a `run` that reads those slots, and the registration at the end ties both
 * to a block name. Text goes through the formatting helpers in TarvikDevices first, then into the
 * display state, in several cases under the block's id. The two configuration blocks also give
 * output 0 true; the others set no output. What must last between runs, such as clear edges and
 * scroll positions, is kept in the block's own state.
 */
#include "simulator/DisplayBlocks.h"

#include "simulator/BehaviourRegistry.h"
#include "simulator/BlockContext.h"
#include "simulator/SimDisplays.h"
#include "simulator/TarvikDevices.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik::DisplayBlocks {

namespace {

SimDisplays& displays(BlockContext& context) {
    return context.sim().displayState;
}

/// A text set on the block itself; none when the block has no element or no such attribute.
std::optional<std::string> setting(const BlockContext& context, std::string_view name) {
    // The element pointer may be null, so it is tested before the attribute is asked for.
    const XmlNodePtr& node = context.block().node;
    return node ? node->attribute(name) : std::nullopt;
}

/// The block's "NO_VALUE" setting leaves the value out of its text.
bool hidesValue(const BlockContext& context) {
    // A missing setting becomes the empty text and so keeps the value shown, while "True" and
    // "TRUE" hide it just as "true" does.
    std::string flag = setting(context, "NO_VALUE").value_or("");
    std::transform(flag.begin(), flag.end(), flag.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return flag == "true";
}

/// A pin's value as it is, of whatever type; an absent pin is int 0.
SimValue valueOf(const BlockContext& context, int slot) {
    const auto pin = context.pin(slot);
    return pin ? pin->state.value : SimValue(std::int16_t{0});
}

/// "TEXT", the value (unless hidden) and "UNIT" as display bytes.
std::vector<std::uint8_t> displayText(const BlockContext& context, int value, int width,
                                      int decimals) {
    // `value`, `width` and `decimals` are slot numbers of the calling block's enum, not the
    // numbers themselves; the pins are read here.
    return TarvikDevices::composeText(
        setting(context, "TEXT").value_or(""), valueOf(context, value),
        setting(context, "UNIT").value_or(""), context.readInt16(width),
        context.readInt16(decimals), hidesValue(context));
}

std::uint8_t brightness(const BlockContext& context, int slot) {
    // The clamp comes before the narrowing: 300 gives 255 and -5 gives 0, where a bare cast would
    // turn 300 into 44.
    return static_cast<std::uint8_t>(std::clamp<int>(context.readInt16(slot), 0, 255));
}

/// True once when the clear input rises: "Rst" where the block has it, else "Clr".
bool clearRises(BlockContext& context, int rst, int clr) {
    // The choice goes by whether the pin exists, not by its value, so a block with "Rst" ignores
    // "Clr". An input held true clears once and must go false before it can clear again, which
    // needs this call on every run.
    const int input = context.pin(rst) ? rst : clr;
    return context.risingEdge(context.readMarkedBool(input), "rst");
}

namespace lcdConfig {

// The enumerators are positions in the label list given at registration, so both must keep the
// same order.
enum Pin { cols, rows, light, rst, clr };

void run(BlockContext& context) {
    SimDisplays& lcd = displays(context);
    lcd.configureLcd(context.readInt16(cols), context.readInt16(rows));
    lcd.lcdLight = context.readMarkedBool(light);
    if (clearRises(context, rst, clr)) {
        lcd.clearLcd();
    }
    context.setOutput(0, SimValue(true));
}

} // namespace lcdConfig

namespace lcdPrint {

enum Pin { x, col, row, width, dec };

void run(BlockContext& context) {
    displays(context).lcdPrint(context.block().id, context.readInt16(col), context.readInt16(row),
                               displayText(context, x, width, dec));
}

} // namespace lcdPrint

namespace oledConfig {

enum Pin { inv, rst, clr };

void run(BlockContext& context) {
    SimDisplays& oled = displays(context);
    oled.oledInverted = context.readMarkedBool(inv);
    if (clearRises(context, rst, clr)) {
        oled.clearOled();
    }
    context.setOutput(0, SimValue(true));
}

} // namespace oledConfig

namespace oledPrint {

enum Pin { x, posX, posY, size, width, dec };

void run(BlockContext& context) {
    const auto sizePin = context.pin(size);
    // An absent or boolean "Size" gives size 1; a number is held to 1 to 4, so 0 becomes 1 and 9
    // becomes 4.
    const int fontSize = sizePin && sizePin->state.value.type() != PinDataType::boolean
                             ? std::clamp<int>(sizePin->state.value.intValue(), 1, 4)
                             : 1;
    // Assigning under the block's id replaces what this block drew on its last run, so a block has
    // one text at a time.
    displays(context).oledTexts[context.block().id] = {
        context.readInt16(posX), context.readInt16(posY), fontSize,
        TarvikDevices::text(displayText(context, x, width, dec))};
}

} // namespace oledPrint

namespace oledBar {

enum Pin { x, posX, posY, w, h, min, max };

void run(BlockContext& context) {
    const std::int16_t low = context.readInt16(min);
    const std::int16_t high = context.readInt16(max);
    double fill = 0;
    // Equal limits would divide by zero, so the bar then stays empty.
    if (low != high) {
        // Limits 0 and 200 with X 50 give 0.25. Reversed limits work too: Min 100, Max 0 and X 25
        // give -75 / -100 = 0.75. The difference is taken as int, so the full 16-bit span does not
        // overflow.
        const double share = (static_cast<double>(context.readFloat(x)) - low) / (high - low);
        // Written so that a share that is not a number leaves the bar empty.
        fill = share > 0 ? std::min(share, 1.0) : 0;
    }
    displays(context).oledBars[context.block().id] = {context.readInt16(posX),
                                                      context.readInt16(posY), context.readInt16(w),
                                                      context.readInt16(h), fill};
}

} // namespace oledBar

namespace tm1637 {

enum Pin { x, dec };

/// Four digit places; a decimal point lights between two of them and takes none.
void run(BlockContext& context) {
    const std::string text =
        TarvikDevices::formatValue(valueOf(context, x), 0, context.readInt16(dec));
    // The point counts as a character of the text but not as a place, hence 5. Longer text keeps
    // its end: "12345" shows "2345" and "123.45" shows "23.45".
    const std::size_t places = text.find('.') != std::string::npos ? 5 : 4;
    displays(context).tm1637[context.block().id] =
        text.size() > places ? text.substr(text.size() - places) : text;
}

} // namespace tm1637

namespace rgbLed {

enum Pin { strip, count, index, red, green, blue };

void run(BlockContext& context) {
    displays(context).setPixels(context.readInt16(strip), context.readInt16(count),
                                context.readInt16(index), context.readInt16(red),
                                context.readInt16(green), context.readInt16(blue));
}

} // namespace rgbLed

namespace microbitMatrix {

enum Pin { bright, clr };

void run(BlockContext& context) {
    SimDisplays& matrix = displays(context);
    // The level counts here, not the edge: while "Clr" is true each run clears the matrix and
    // draws no pattern.
    if (context.readMarkedBool(clr)) {
        matrix.clearMicrobit();
        return;
    }
    const std::string pattern =
        setting(context, "PATTERN").value_or(std::string(TarvikDevices::defaultPattern));
    const auto on = TarvikDevices::matrixPattern(pattern);
    const std::uint8_t lit = brightness(context, bright);
    TarvikDevices::MatrixFrame leds{};
    for (std::size_t i = 0; i < leds.size(); ++i) {
        leds[i] = on[i] ? lit : 0;
    }
    matrix.setMicrobitMatrix(leds);
}

} // namespace microbitMatrix

namespace microbitDisplay {

enum Pin { x, mode, min, max, bright };

// Block state holds integers, so this number stands for the text when looking for a change. The
// arithmetic is unsigned because it is meant to wrap around on long texts.
std::int64_t textHash(const std::string& text) {
    std::uint64_t h = 5381;
    for (const char c : text) {
        h = static_cast<std::uint8_t>(c) ^ (h * 33);
    }
    return static_cast<std::int64_t>(h);
}

std::size_t characterCount(const std::string& utf8) {
    // UTF-8 continuation bytes have the form 10xxxxxx and are skipped, so a two-byte letter such
    // as "é" counts as one character and does not scroll.
    return static_cast<std::size_t>(std::count_if(utf8.begin(), utf8.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

/// A text that changes starts again from its first column; a text longer than one character
/// moves on by one column every second cycle.
TarvikDevices::MatrixFrame scrolled(BlockContext& context, const std::string& text,
                                    std::uint8_t lit) {
    const std::int64_t hash = textHash(text);
    if (hash != context.state("hash")) {
        context.setState("hash", hash);
        context.setState("step", 0);
        context.setState("div", 0);
    } else if (characterCount(text) > 1) {
        // After a change, the next run sets "div" to 1, and the one after sets it back to 0 and
        // raises "step" to 1. The step is not wrapped here; it grows for as long as the text stays
        // the same.
        const std::int64_t divider = context.state("div") + 1;
        if (divider > 1) {
            context.setState("div", 0);
            context.setState("step", context.state("step") + 1);
        } else {
            context.setState("div", divider);
        }
    }
    return TarvikDevices::textFrame(text, context.state("step"), lit);
}

void run(BlockContext& context) {
    const std::int16_t value = context.readInt16(x);
    const std::uint8_t lit = brightness(context, bright);
    TarvikDevices::MatrixFrame leds{};
    switch (context.readInt16(mode)) {
    case 3:
        // Widening through int32 copies the sign into the upper bits, so -1 sets all 32 bits.
        leds = TarvikDevices::bitPattern(static_cast<std::uint32_t>(std::int32_t{value}), lit);
        break;
    case 1:
        leds =
            TarvikDevices::barPattern(value, context.readInt16(min), context.readInt16(max), lit);
        break;
    case 2:
        leds = scrolled(context,
                        TarvikDevices::text(TarvikDevices::composeText(
                            setting(context, "TEXT").value_or(""), SimValue(value), "", 0, 0,
                            hidesValue(context))),
                        lit);
        break;
    default:
        // Any mode but 1, 2 and 3 shows the plain number: 5 stands still, while -5 has two
        // characters and scrolls. A value that changes on every run keeps restarting at the first
        // column.
        leds = scrolled(context, std::to_string(value), lit);
        break;
    }
    displays(context).setMicrobitMatrix(leds);
}

} // namespace microbitDisplay

namespace microbitPixel {

enum Pin { x, y, bright, clr };

void run(BlockContext& context) {
    displays(context).setMicrobitPixel(context.readInt16(x), context.readInt16(y),
                                       context.readInt16(bright), context.readMarkedBool(clr));
}

} // namespace microbitPixel

} // namespace

void registerBehaviours(BehaviourRegistry& registry) {
    // Labels are listed in the order of the matching enum, as "Rst" at index 3 is
    // `lcdConfig::rst`. Reordering only one of them still compiles but makes `run` read the wrong
    // pins.
    registry.add({"LcdConfig"}, lcdConfig::run, {"Cols", "Rows", "Light", "Rst", "Clr"});
    registry.add({"LcdPrint"}, lcdPrint::run, {"X", "Col", "Row", "Width", "Dec"});
    registry.add({"OledConfig"}, oledConfig::run, {"Inv", "Rst", "Clr"});
    registry.add({"OledPrint"}, oledPrint::run, {"X", "PosX", "PosY", "Size", "Width", "Dec"});
    registry.add({"OledBar"}, oledBar::run, {"X", "PosX", "PosY", "W", "H", "Min", "Max"});
    registry.add({"TM1637"}, tm1637::run, {"X", "Dec"});
    registry.add({"RgbLed"}, rgbLed::run, {"Pin", "N", "Idx", "R", "G", "B"});
    registry.add({"MicrobitMatrix"}, microbitMatrix::run, {"Bright", "Clr"});
    registry.add({"MicrobitDisplay"}, microbitDisplay::run, {"X", "Mode", "Min", "Max", "Bright"});
    registry.add({"MicrobitPixel"}, microbitPixel::run, {"X", "Y", "Bright", "Clr"});
}

} // namespace tarvik::DisplayBlocks
