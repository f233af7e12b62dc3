// The device pass: sensors, servos and display modules on the breadboard matched with the
// program's blocks that serve them.

#include "breadboard/BreadboardCircuit.h"

#include "simulator/NumberText.h"
#include "simulator/Simulator.h"

#include <algorithm>
#include <cmath>

namespace tarvik {

namespace {

using Kind = ComponentKind;
using Link = BreadboardSolver::DeviceLink;

// A servo is grouped with the sensors because applySensors handles the parts that have one data
// line (link.dio). Modules that need two lines take the isFourPinModule path instead.
bool isSensor(Kind kind) {
    return kind == Kind::servo || kind == Kind::dallas || kind == Kind::dht22;
}

// Rounds to the nearest whole number inside lo to hi, halves away from zero. NaN is answered first
// with lo, because clamping would let it through and converting it to int is undefined. Clamping
// before the conversion also keeps infinities and huge values within what an int can hold.
int nearestWithin(double x, int lo, int hi) {
    if (std::isnan(x)) {
        return lo;
    }
    return static_cast<int>(std::round(std::clamp(x, double(lo), double(hi))));
}

std::string decimal(std::int64_t n) {
    return std::to_string(n);
}

/// Tenths as a number with one decimal and a decimal comma: -125 gives "-12,5".
std::string tenths(int x) {
    std::string text = NumberText::fixed(x / 10.0, 1);
    std::replace(text.begin(), text.end(), '.', ',');
    return text;
}

// The name used in the notes: the NAME attribute when the block has a node that carries one,
// otherwise the block type.
std::string nameOf(const SimModule& block) {
    if (block.node) {
        if (auto name = block.node->attribute("NAME")) {
            return *name;
        }
    }
    return block.type;
}

// Gives nothing when the simulator has no value at that index. Callers compare the result directly
// with a pin number, and an empty optional equals no number, so such a block simply does not
// match.
std::optional<std::int64_t> intParameter(const Simulator& sim, const SimModule& block, int index,
                                         bool isParam = true) {
    const auto value = sim.inputValue(block.id, index, isParam);
    if (!value) {
        return std::nullopt;
    }
    return value->value.intValue();
}

/// Forces an output unless the block already holds that very value there.
void writeOutput(Simulator& sim, const SimModule& block, int output, const SimValue& value) {
    const auto held = block.userValues.find(output);
    if (held != block.userValues.end() && held->second == value) {
        return;
    }
    sim.setUserValue(block.id, output, value);
}

// The value is narrowed to 16 bits, so callers must limit it first. The ranges passed in this pass
// run from -1270 to 1250 and fit.
void writeInt(Simulator& sim, const SimModule& block, int output, int value) {
    writeOutput(sim, block, output, SimValue(static_cast<std::int16_t>(value)));
}

// A part without an entry in the map gets a default-constructed link, so callers need no separate
// check for it.
Link linkOf(const std::map<std::string, Link>& devices, const std::string& id) {
    const auto it = devices.find(id);
    return it == devices.end() ? Link{} : it->second;
}

} // namespace

// Sorts the parts into one-line sensors and two-line modules, then handles both groups in a single
// perform call. The callback fills local copies, and the members are replaced afterwards only
// where the content differs. This relies on perform having finished the callback by the time it
// returns. The collected pointers refer into components, which must not be changed during the
// pass.
void BreadboardCircuit::applyDevices(const Links& devices, const BoardPerform& perform) {
    std::vector<const PlacedComponent*> sensors;
    std::vector<const PlacedComponent*> modules;
    for (const PlacedComponent& part : components) {
        if (isSensor(part.kind)) {
            sensors.push_back(&part);
        } else if (isFourPinModule(part.kind)) {
            modules.push_back(&part);
        }
    }
    // Without devices there is nothing to exchange with the simulator, so perform is not called,
    // and angles and notes left from earlier parts are dropped.
    if (sensors.empty() && modules.empty()) {
        if (!servoAngles.empty()) {
            servoAngles.clear();
        }
        if (!deviceNotes.empty()) {
            deviceNotes.clear();
        }
        return;
    }
    // Angles start from the previous pass, so a servo that gets no new angle this time keeps its
    // last position. Notes and displays start empty and are rebuilt from scratch.
    std::map<std::string, double> angles = servoAngles;
    std::map<std::string, std::string> notes;
    std::set<std::string> displays;
    perform([&](Simulator& sim) {
        applySensors(sim, sensors, devices, angles, notes);
        applyModules(sim, modules, devices, notes, displays);
    });
    if (displaysOn != displays) {
        displaysOn = std::move(displays);
    }
    if (servoAngles != angles) {
        servoAngles = std::move(angles);
    }
    if (deviceNotes != notes) {
        deviceNotes = std::move(notes);
    }
}

// Picks the block that serves a part. Parameter 0 must equal the pin, and for two-line parts
// parameter 1 must equal the second pin, except on the school board, where the first pin is
// enough. The first match in the simulator's module order wins. The flag in the result is true
// when the pin really matched and false when the block was taken only for being the sole one of
// its type; callers turn false into a "≠" remark in the note.
std::optional<BreadboardCircuit::DeviceBlock>
BreadboardCircuit::findDeviceBlock(const Simulator& sim, const std::string& type, std::int64_t pin,
                                   std::int64_t second, bool singlePin, std::int64_t index) const {
    const bool schoolBoard = pinout.name == BoardPinout::braxoP().name;
    std::vector<const SimModule*> candidates;
    for (const auto& block : sim.modules()) {
        if (block->type == type) {
            candidates.push_back(block.get());
        }
    }
    for (const SimModule* block : candidates) {
        if (intParameter(sim, *block, 0) != pin) {
            continue;
        }
        // Several DS18B20 parts can share one pin, so parameter 1 tells their blocks apart; a
        // missing value counts as index 0. With two sensors on DIO 4, the second one (index 1)
        // needs a block with Pin 4 and Idx 1.
        if (type == "DS18B20" && intParameter(sim, *block, 1).value_or(0) != index) {
            continue;
        }
        if (singlePin || schoolBoard) {
            return DeviceBlock{block, true};
        }
        // Off the school board, a module with both lines on the same pin matches no block, even if
        // both block parameters name that pin.
        if (pin != second && intParameter(sim, *block, 1) == second) {
            return DeviceBlock{block, true};
        }
    }
    // On the school board a lone block of the type is accepted despite a different pin. The index
    // check keeps a second DS18B20 on the same pin from taking the block that already serves the
    // first.
    if (schoolBoard && candidates.size() == 1 && index == 0) {
        return DeviceBlock{candidates.front(), false};
    }
    return std::nullopt;
}

// Each part gets a note, either the reason it does not work or what its block now reads or drives.
// The checks run from the wiring to the program's block and then to the power, and a failed one
// ends the work on that part, except that an unpowered DS18B20 or DHT22 still reports its state to
// the block.
void BreadboardCircuit::applySensors(Simulator& sim,
                                     const std::vector<const PlacedComponent*>& parts,
                                     const Links& devices, std::map<std::string, double>& angles,
                                     std::map<std::string, std::string>& notes) const {
    // Counts the DS18B20 parts seen so far on each DIO; operator[] starts a new pin at 0.
    std::map<std::int64_t, std::int64_t> onBus;
    for (const PlacedComponent* part : parts) {
        const Link link = linkOf(devices, part->id);
        // A std::map keeps references to its elements valid while others are inserted, so note can
        // be filled in at any point below.
        std::string& note = notes[part->id];
        if (!link.dio) {
            note = part->kind == Kind::servo   ? "Signál není připojený kabelem na DIO"
                   : part->kind == Kind::dht22 ? "DATA není připojené kabelem na DIO"
                                               : "DQ není připojené kabelem na DIO";
            continue;
        }
        const std::int64_t d = *link.dio;
        const auto suffixOf = [&](const DeviceBlock& found) {
            return found.second ? std::string() : " (Pin bloku ≠ DIO" + decimal(d) + ")";
        };
        if (part->kind == Kind::dallas) {
            // The index follows the order of the parts on the board. It is taken before the power
            // and pull-up checks, so a sensor that does not answer still uses up its number and
            // the ones after it keep theirs.
            const std::int64_t k = onBus[d]++;
            const auto found = findDeviceBlock(sim, "DS18B20", d, 0, true, k);
            if (!found) {
                note = "Program nemá blok DS18B20 s Pin = " + decimal(d) + ", Idx = " + decimal(k);
                continue;
            }
            const SimModule& block = *found->first;
            // Temperatures travel as whole tenths: 23.46 °C becomes 234.6, is written as 235 and
            // shown as "23,5". The limits mean -55.0 to 125.0 °C.
            const int t = nearestWithin(part->temperatureCelsius * 10, -550, 1250);
            // A reading needs both power and the pull-up. Without either one the block receives
            // -1270, that is -127.0 °C, and the note names missing power ahead of a missing
            // pull-up.
            const bool answers = link.powered && link.pullUp;
            const int v = answers ? t : -1270;
            writeInt(sim, block, 0, v);
            // The second output, which tells whether the sensor answers, is written only to blocks
            // that have one.
            if (block.outputs.size() > 1) {
                writeOutput(sim, block, 1, SimValue(answers));
            }
            if (answers) {
                note = "Blok " + nameOf(block) + " čte " + tenths(v) + " °C";
            } else if (link.powered) {
                note = "Chybí pull-up 4,7 kΩ z DQ na " + pinout.supply + " – blok čte −127,0 °C";
            } else {
                note = "Bez napájení (VDD a GND) – blok čte −127,0 °C";
            }
            note += suffixOf(*found);
        } else if (part->kind == Kind::servo) {
            const auto found = findDeviceBlock(sim, "Servo", d, 0, true, 0);
            if (!found) {
                note = "Program nemá blok Servo s Pin = " + decimal(d);
                continue;
            }
            const SimModule& block = *found->first;
            // Leaving here does not touch angles, so an unpowered servo stays where the last pass
            // put it. The same holds for a servo disabled by En below.
            if (!link.powered) {
                note = "Bez napájení (+5V a GND)";
                continue;
            }
            // En counts only when the first input carries that label. A block without it, or with
            // no value on it yet, is treated as enabled.
            if (!block.inputs.empty() && block.inputs.front().label == "En") {
                const auto enable = sim.inputValue(block.id, 0, false);
                if (enable && !enable->value.isTrue()) {
                    note = "Blok " + nameOf(block) + " je vypnutý (En = 0)" + suffixOf(*found);
                    continue;
                }
            }
            // The angle is limited to 0 to 180, so 200 is stored as 180. When the input has no
            // value, the stored angle remains, and a servo that never had one is shown at 90.
            if (const auto angle = sim.inputValue(block.id, 1, false)) {
                angles[part->id] = std::clamp<int>(angle->value.intValue(), 0, 180);
            }
            const auto it = angles.find(part->id);
            const double shown = it == angles.end() ? 90 : it->second;
            note = NumberText::fixed(shown, 0) + "° – blok " + nameOf(block) + suffixOf(*found);
        } else {
            const auto found = findDeviceBlock(sim, "DHT22", d, 0, true, 0);
            if (!found) {
                note = "Program nemá blok DHT22 s Pin = " + decimal(d);
                continue;
            }
            const SimModule& block = *found->first;
            const int t = nearestWithin(part->temperatureCelsius * 10, -400, 800);
            const int h = nearestWithin(part->effectiveHumidity() * 10, 0, 1000);
            // Without power the measured outputs are not written and keep what they held. Only
            // output 2, where the block has it, reports the loss as false.
            if (link.powered) {
                writeInt(sim, block, 0, t);
                if (block.outputs.size() > 1) {
                    writeInt(sim, block, 1, h);
                }
            }
            if (block.outputs.size() > 2) {
                writeOutput(sim, block, 2, SimValue(link.powered));
            }
            note = link.powered
                       ? "Blok " + nameOf(block) + " čte " + tenths(t) + " °C, " + tenths(h) + " %"
                       : std::string("Bez napájení (VCC a GND) – blok hlásí St = 0");
            note += suffixOf(*found);
        }
    }
}

// Checks power, then the first line, then the second line, then the program's block, and the note
// names the first thing that is missing. Only modules that pass everything and show something
// enter displays.
void BreadboardCircuit::applyModules(Simulator& sim,
                                     const std::vector<const PlacedComponent*>& parts,
                                     const Links& devices,
                                     std::map<std::string, std::string>& notes,
                                     std::set<std::string>& displays) const {
    for (const PlacedComponent* part : parts) {
        const Link link = linkOf(devices, part->id);
        std::string& note = notes[part->id];
        const std::vector<std::string> labels = modulePinLabels(part->kind);
        const bool display = part->kind == Kind::lcdModule || part->kind == Kind::oledModule;
        if (!link.powered) {
            const bool hasVcc = std::find(labels.begin(), labels.end(), "VCC") != labels.end();
            note = std::string("Bez napájení (") + (hasVcc ? "VCC" : "+5V") + " a GND)";
            continue;
        }
        // For an hcsr04 part the two data lines are the labels at index 1 and 2, for the remaining
        // non-display modules those at 0 and 1. Displays use the fixed names SDA and SCL.
        const std::string firstLine = display                      ? "SDA"
                                      : part->kind == Kind::hcsr04 ? labels[1]
                                                                   : labels[0];
        const std::string secondLine = display                      ? "SCL"
                                       : part->kind == Kind::hcsr04 ? labels[2]
                                                                    : labels[1];
        if (!link.dio) {
            note = firstLine + " není připojený kabelem na pin desky";
            continue;
        }
        if (!link.dio2) {
            note = secondLine + " není připojený kabelem na pin desky";
            continue;
        }
        const std::int64_t dio = *link.dio;
        const std::int64_t dio2 = *link.dio2;
        if (display) {
            const std::string type = part->kind == Kind::lcdModule ? "LcdConfig" : "OledConfig";
            // Displays are matched by block type alone and the first such block serves them;
            // unlike the other modules, no block parameter is compared with the pins. The wiring
            // is checked against the board's own SDA and SCL below, and a board that does not
            // define both accepts any pins.
            const auto& blocks = sim.modules();
            const auto block = std::find_if(blocks.begin(), blocks.end(),
                                            [&](const auto& b) { return b->type == type; });
            if (block == blocks.end()) {
                note = "Program nemá blok " + type;
                continue;
            }
            if (pinout.sda && pinout.scl && (dio != *pinout.sda || dio2 != *pinout.scl)) {
                note = "Na desce " + pinout.name + " patří SDA na " + pinout.pinLabel(*pinout.sda) +
                       " a SCL na " + pinout.pinLabel(*pinout.scl);
                continue;
            }
            displays.insert(part->id);
            note = "Ukazuje displej bloku " + nameOf(**block);
        } else if (part->kind == Kind::tm1637Module) {
            // Here parameter 0 of the block is compared with the Clk pin and parameter 1 with the
            // Dio pin.
            const auto found = findDeviceBlock(sim, "TM1637", dio, dio2, false, 0);
            if (!found) {
                note = "Program nemá blok TM1637 s Clk = " + decimal(dio) +
                       " a Dio = " + decimal(dio2);
                continue;
            }
            displays.insert(part->id);
            note = "Ukazuje blok " + nameOf(*found->first) +
                   (found->second ? "" : " (Clk bloku ≠ " + decimal(dio) + ")");
        } else {
            const auto found = findDeviceBlock(sim, "Distance", dio, dio2, false, 0);
            if (!found) {
                note = "Program nemá blok Distance s Trig = " + decimal(dio) +
                       " a Echo = " + decimal(dio2);
                continue;
            }
            const SimModule& block = *found->first;
            // The distance is written in whole centimetres from 2 to 400: 0.5 gives 2 and 57.6
            // gives 58. A part without a set distance measures 100.
            const int c = part->distance ? nearestWithin(*part->distance, 2, 400) : 100;
            writeInt(sim, block, 0, c);
            if (block.outputs.size() >= 2) {
                writeOutput(sim, block, 1, SimValue(true));
            }
            note = "Blok " + nameOf(block) + " měří " + decimal(c) + " cm";
            if (!found->second) {
                note += " (Trig bloku ≠ " + decimal(dio) + ")";
            }
            // Reached only on the school board, since findDeviceBlock finds no block for two equal
            // pins elsewhere.
            if (dio == dio2) {
                note += " – TRIG a ECHO jsou spojené";
            }
        }
    }
}

} // namespace tarvik
