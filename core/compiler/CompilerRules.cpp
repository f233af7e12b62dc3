/*
 * Checks a flattened program against the limits of its target board and returns the refusals as
 * Czech messages for the user. The canonical profile name decides which board rules run, while the
 * checks on program size, "Results" and "Int2Bits" are called for every profile. Rules picks the
 * blocks it needs through the context's filtered walks, and reads their wiring and literal pin
 * values from the blocks themselves. No rule stops the others, so one block can be reported
 * several times.
 */
#include "compiler/CompilerRules.h"

#include "catalog/BoardPinout.h"
#include "compiler/BlockAvailability.h"
#include "compiler/BlockOutputs.h"
#include "project/XmlNode.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>

namespace tarvik {

namespace {

// The trailing slash is part of the match: "Tarvik/micro:bit" counts, a category of just "Tarvik"
// does not.
constexpr std::string_view ownFirmwareCategory = "Tarvik/";

// Block type to memory weight, as unoMemory() hands it to the table lookup. The transparent
// comparison allows searching by string_view without building a string. A type that takes memory
// on these boards has to be entered here to be considered.
const std::map<std::string, int, std::less<>>& memoryWeights() {
    static const std::map<std::string, int, std::less<>> weights = {
        {"Trigger", 4},        {"I2CWriteN", 4}, {"PulseLen", 1},       {"SinglePulse", 4},
        {"Encoder", 4},        {"I2CConfig", 1}, {"Timer", 4},          {"Filter", 2},
        {"HystComparator", 1}, {"Counter", 4},   {"DelayFilter", 2},    {"AdvCounter", 1},
        {"LcdPrint", 4},       {"PulseGen", 2},  {"WaterRegulator", 1}, {"Tone", 4},
        {"TM1637", 2},         {"Move", 1},      {"I2CWrite", 4},       {"Servo", 2},
        {"LcdConfig", 8}};
    return weights;
}

// Matches whole labels, case included. A GPIO parameter under another label passes the pin checks
// unnoticed until it is added here.
bool isGpioParameter(std::string_view label) {
    static const std::set<std::string_view> names = {"Pin", "PinA", "PinB", "Clk",
                                                     "Dio", "Trig", "Echo"};
    return names.contains(label);
}

// These labels are spared the output check for the high ESP32 pins in espPins(). Other GPIO
// labels, such as "Trig" or "Dio", are treated as needing an output.
bool isInputPin(std::string_view label) {
    return label == "PinA" || label == "PinB" || label == "Echo";
}

std::string blockText(const FlatModule& module) {
    return "Blok " + module.label() + " [" + std::string(module.type()) + "]";
}

// Tests for null first, since the context's walks also ask about blocks the catalog does not know.
bool isOwnFirmware(const BlockDef* def) {
    return def && def->category.starts_with(ownFirmwareCategory);
}

// True for a pin with no source at all and also for one that resolves to a constant.
bool isUnwired(const FlatModule& module, int pin, bool isParam) {
    const std::optional<Resolved> source = module.resolve(pin, isParam);
    return !source || !source->isWire();
}

/// An unwired GPIO parameter with a literal pin number.
struct GpioChoice {
    std::string label;
    // Kept at the width parseDecimal() delivers; users must check the range before narrowing it.
    std::int64_t number = 0;
};

// Joins two views of a block by pin index: the resolved pins supply the label, the project element
// supplies the value. A "Pin" parameter holding "13" gives {"Pin", 13}. Wired parameters are left
// out because their number is not known until the program runs.
std::vector<GpioChoice> gpioChoices(CompileContext& context, const FlatModule& module) {
    std::vector<GpioChoice> choices;
    const std::vector<QvnPin> params = module.module().paramPins();
    for (const ResolvedPin& pin : context.resolvedPins(module.module()).params) {
        // A resolved pin may have no counterpart in the element's own list, so the index is
        // checked before it is used there.
        if (!isGpioParameter(pin.label) || !isUnwired(module, pin.index, true) || pin.index < 0 ||
            pin.index >= static_cast<int>(params.size())) {
            continue;
        }
        const std::optional<std::string> value =
            params[static_cast<std::size_t>(pin.index)].value();
        // A missing value or one that is not a decimal number yields no choice, and so no error
        // from the pin rules.
        if (auto n = value ? parseDecimal(*value) : std::nullopt) {
            choices.push_back({pin.label, *n});
        }
    }
    return choices;
}

class Rules {
public:
    // The canonical name is looked up once, so a project that uses an alias of a profile gets the
    // same rules as one that uses its main name.
    Rules(CompileContext& context, std::size_t imageLength)
        : m_context(context), m_imageLength(imageLength), m_canonical(context.canonicalProfile()) {}

    // The order of the calls is the order of the messages. The list is moved out at the end, so an
    // instance serves for one run.
    std::vector<std::string> run() {
        ownFirmwareOnly();
        microbitOnly();
        addonProfiles();
        if (m_canonical == "ESP32-DevKit" || m_canonical == "Tarvik ESP8266") {
            espPins();
        }
        const auto& uno = BlockAvailability::unoClassBoards();
        // "Tarvik R4" is named separately so that it gets the pin number check without an entry
        // among the Uno-class boards. The three rules below need such an entry, as it supplies the
        // board's name for their messages.
        if (uno.contains(m_canonical) || m_canonical == "Tarvik R4") {
            unoPinNumbers();
        }
        if (auto board = uno.find(m_canonical); board != uno.end()) {
            unoFirmwareContents(board->second);
            unoMemory(board->second);
            unoPinCounts(board->second);
        }
        programSize();
        resultsWiring();
        int2BitsSource();
        return std::move(m_errors);
    }

private:
    // Returns early for the profiles that accept these blocks; on any other profile every block of
    // the category is refused.
    void ownFirmwareOnly() {
        if (BlockAvailability::ownFirmwareProfiles().contains(m_canonical) ||
            m_canonical == "Siemens LOGO! 8") {
            return;
        }
        m_context.forEachBlockOf(isOwnFirmware, [&](const FlatModule& module) {
            m_errors.push_back(blockText(module) + " funguje jen s firmwarem TarvikPLC");
        });
    }

    void microbitOnly() {
        if (m_canonical == "Tarvik micro:bit") {
            return;
        }
        // This category also carries the own-firmware prefix, so on a profile that
        // ownFirmwareOnly() refuses, such a block gets a message from both rules.
        m_context.forEachBlockOf(
            [](const BlockDef* def) { return def && def->category == "Tarvik/micro:bit"; },
            [&](const FlatModule& module) {
                m_errors.push_back(blockText(module) +
                                   " funguje jen na BBC micro:bit V2 (profil Tarvik micro:bit)");
            });
    }

    void addonProfiles() {
        const auto& table = BlockCatalog::addonProfiles();
        // Answers the permitted profiles only when the block is refused, and nullptr when it may
        // stay: no addon, an addon without an entry in the table, or a current profile that is
        // listed. One function thus serves as both the test and the source of the message.
        const auto allowedProfiles = [&](const BlockDef* def) -> const std::vector<std::string>* {
            if (!def || !def->addon) {
                return nullptr;
            }
            auto allowed = table.find(*def->addon);
            if (allowed == table.end() || std::find(allowed->second.begin(), allowed->second.end(),
                                                    m_canonical) != allowed->second.end()) {
                return nullptr;
            }
            return &allowed->second;
        };
        const auto refused = [&](const BlockDef* def) { return allowedProfiles(def) != nullptr; };
        m_context.forEachBlockOf(refused, [&](const FlatModule& module) {
            // The dereference relies on `refused` having accepted this same definition. The list
            // is copied because sorting must not reorder the shared table.
            std::vector<std::string> names = *allowedProfiles(module.def);
            std::sort(names.begin(), names.end());
            std::string joined;
            for (const std::string& name : names) {
                joined += (joined.empty() ? "" : ", ") + name;
            }
            m_errors.push_back(blockText(module) + " funguje jen s profilem PLC " + joined);
        });
    }

    void espPins() {
        const BoardPinout& pinout = BoardPinout::forProfile(m_canonical, m_context.profiles);
        const bool esp8266 = m_canonical == "Tarvik ESP8266";
        // One walk covers three different checks, so the filter accepts the union and the visitor
        // sorts them out again.
        const auto checked = [&](const BlockDef* def) {
            const std::string_view type = blockType(def);
            return type == "8xAI" || (esp8266 && type == "2xAO") || isOwnFirmware(def);
        };
        m_context.forEachBlockOf(checked, [&](const FlatModule& module) {
            const std::string block = "Blok " + module.label();
            if (module.type() == "8xAI") {
                analogChannels(module, pinout, block);
            }
            if (esp8266 && module.type() == "2xAO") {
                m_errors.push_back(block + ": ESP8266 nemá DAC, pro PWM použij 8xPWM.");
            }
            // The analog block types are checked above whatever their category; only own-firmware
            // blocks go on to the GPIO parameters.
            if (!isOwnFirmware(module.def)) {
                return;
            }
            for (const GpioChoice& choice : gpioChoices(m_context, module)) {
                const std::string gpio = "GPIO" + std::to_string(choice.number);
                // The range test comes before the cast, because a narrowed number could hit a real
                // pin: 4294967298 would become 2.
                if (choice.number < INT32_MIN || choice.number > INT32_MAX ||
                    !pinout.pin(static_cast<int>(choice.number))) {
                    m_errors.push_back(block + ": " + choice.label + " = " + gpio +
                                       " není použitelný pin desky " + pinout.name + ".");
                } else if (m_canonical == "ESP32-DevKit" && choice.number >= 34 &&
                           !isInputPin(choice.label)) {
                    // GPIO34 and above on the ESP32 have no output driver. "Trig" = 34 is refused
                    // here, while "Echo" = 34 is accepted because it only reads.
                    m_errors.push_back(block + ": " + choice.label + " potřebuje výstup, " + gpio +
                                       " na ESP32 umí jen vstup.");
                }
            }
        });
    }

    void analogChannels(const FlatModule& module, const BoardPinout& pinout,
                        const std::string& block) {
        const auto channels = BoardPinout::analogPins(module.module(), m_context.catalog,
                                                      m_context.project, m_context.profiles);
        // Without a channel list there is nothing to compare, so the block passes this rule.
        if (!channels) {
            return;
        }
        // Sorted in a copy, as the pinout is shared and const. Pins 33 and 32 are then listed as
        // "GPIO32, GPIO33".
        std::vector<int> adc = pinout.adcPins;
        std::sort(adc.begin(), adc.end());
        std::string list;
        for (int pin : adc) {
            list += (list.empty() ? "GPIO" : ", GPIO") + std::to_string(pin);
        }
        // Holds only pins that passed the ADC test, so an unsuitable pin chosen twice is reported
        // as unsuitable both times, never as a duplicate. A suitable pin on three channels gives
        // two duplicate messages, for the second and third.
        std::set<int> used;
        for (const std::optional<int>& pin : *channels) {
            if (!pin) {
                continue;
            }
            const std::string gpio = "GPIO" + std::to_string(*pin);
            if (std::find(adc.begin(), adc.end(), *pin) == adc.end()) {
                m_errors.push_back(block + ": " + gpio +
                                   " neumí analogové čtení. Analogové piny ESP32: " + list + ".");
            } else if (!used.insert(*pin).second) {
                m_errors.push_back(block + ": " + gpio + " je vybraný pro dva kanály.");
            }
        }
    }

    void unoPinNumbers() {
        const std::string board = BoardPinout::forProfile(m_canonical, m_context.profiles).name;
        m_context.forEachBlockOf(isOwnFirmware, [&](const FlatModule& module) {
            for (const GpioChoice& choice : gpioChoices(m_context, module)) {
                // Accepts D2 to D13 under their own numbers and A0 to A5 as 14 to 19, so A3 is
                // written as 17. Pins 0 and 1 are refused, like negative numbers.
                if (choice.number < 2 || choice.number > 19) {
                    m_errors.push_back("Blok " + module.label() + ": pin " + choice.label + " = " +
                                       std::to_string(choice.number) + " na " + board +
                                       " neexistuje – použij 2…13 (D2…D13) nebo 14…19 (A0…A5)");
                }
            }
        });
    }

    void unoFirmwareContents(const std::string& board) {
        const bool zariZez = m_canonical == "Tarvik ZariZez";
        // "Tarvik ZariZez" has a further list of exclusions on top of the one common to these
        // boards.
        const auto excluded = [&](const BlockDef* def) {
            const std::string_view type = blockType(def);
            return BlockAvailability::unoExcluded().contains(type) ||
                   (zariZez && BlockAvailability::zariZezExcluded().contains(type));
        };
        m_context.forEachBlockOf(excluded, [&](const FlatModule& module) {
            // Types starting with "Oled" get a message of their own because for them an LCD is
            // offered as an alternative to the ESP32.
            if (module.type().starts_with("Oled")) {
                m_errors.push_back(blockText(module) + " na " + board +
                                   " nejde – OLED potřebuje víc paměti (použij ESP32 nebo LCD)");
            } else {
                m_errors.push_back(blockText(module) + " firmware pro " + board +
                                   " neobsahuje (nevešel se) – použij ESP32");
            }
        });
    }

    void unoMemory(const std::string& board) {
        // The length of this list is taken as the number of memory blocks and its sum as their
        // weight: values 4, 4 and 8 mean three blocks of weight 16.
        const std::vector<int> weights = BlockAvailability::tableValues(m_context, memoryWeights());
        const auto count = static_cast<int>(weights.size());
        int weight = 0;
        for (int w : weights) {
            weight += w;
        }
        // Both limits must hold. A few heavy blocks can be refused while their count is still
        // within bounds.
        if (count <= CompilerRules::unoMemoryBlocks && weight <= CompilerRules::unoMemoryWeight) {
            return;
        }
        std::string message = "Na " + board +
                              " se vejde nejvýš 32 bloků s pamětí (časovače, "
                              "čítače, pulzy…); projekt jich má " +
                              std::to_string(count);
        // The count alone would not explain the refusal when only the weight is too high.
        if (count <= CompilerRules::unoMemoryBlocks) {
            message += " (váha " + std::to_string(weight) + ", max. " +
                       std::to_string(CompilerRules::unoMemoryWeight) + ")";
        }
        m_errors.push_back(std::move(message));
    }

    void unoPinCounts(const std::string& board) {
        // Takes the counter as an argument, so the project-wide maxima and the counts of a single
        // block go through the same limits.
        const auto tooMany = [](const auto& count) {
            return count(PinKind::input) > 22 || count(PinKind::parameter) > 12 ||
                   count(PinKind::output) > 10;
        };
        const auto most = [&](PinKind kind) {
            return m_context.mostPins[static_cast<std::size_t>(kind)];
        };
        // Spares the walk over every block in the usual case. This relies on `mostPins` being no
        // lower than the pin count of any block in `flat`; a block above it would be missed.
        if (!tooMany(most)) {
            return;
        }
        for (const FlatModule& module : m_context.flat) {
            if (tooMany([&](PinKind kind) { return module.pinCount(kind); })) {
                m_errors.push_back("Blok " + module.label() + " má na " + board +
                                   " moc pinů (max. 21 vstupů, 12 parametrů, 10 výstupů)");
            }
        }
    }

    void programSize() {
        if (!BlockAvailability::ownFirmwareProfiles().contains(m_canonical)) {
            return;
        }
        const std::optional<std::string> text =
            m_context.profiles.value("ProgramDataSize", m_canonical);
        // A missing or non-decimal limit turns the check off instead of failing the compilation.
        // An image of exactly the limit's size still fits.
        const std::optional<std::int64_t> max = text ? parseDecimal(*text) : std::nullopt;
        if (max && static_cast<std::int64_t>(m_imageLength) > *max) {
            m_errors.push_back("Program má " + std::to_string(m_imageLength) +
                               " B, do PLC se vejde jen " + std::to_string(*max) +
                               " B – zmenši projekt");
        }
    }

    void resultsWiring() {
        m_context.forEachBlockOfType("Results", [&](const FlatModule& module) {
            const std::vector<QvnPin> params = module.module().paramPins();
            for (std::size_t i = 0; i < params.size(); ++i) {
                // A constant does not count as a connection here, so a result pin with a literal
                // value is reported too. The position in the list serves as the pin index for
                // resolve().
                if (isUnwired(module, static_cast<int>(i), true)) {
                    m_errors.push_back("Modul " + module.label() + " [Results]: výsledkový pin " +
                                       params[i].pinName().value_or(std::to_string(i)) +
                                       " není připojený");
                }
            }
        });
    }

    void int2BitsSource() {
        BlockOutputs outputs(m_context);
        m_context.forEachBlockOfType("Int2Bits", [&](const FlatModule& module) {
            // Only input 0 is looked at. The tests run left to right, so the wire is read only
            // when there is one.
            const std::optional<Resolved> source = module.resolve(0, false);
            if (!source || !source->isWire() ||
                outputs.outputType(source->wire.key, source->wire.out) != PinDataType::integer) {
                m_errors.push_back("Vstup bloku " + module.label() +
                                   " musí být připojen na pin typu Int");
            }
        });
    }

    // Not const, because asking for resolved pins or output types stores the answers in the
    // context.
    CompileContext& m_context;
    std::size_t m_imageLength;
    std::string m_canonical;
    std::vector<std::string> m_errors;
};

} // namespace

// Each call works on a fresh Rules object, so no messages carry over. The result is only returned;
// adding it to the context's own errors is left to the caller.
std::vector<std::string> CompilerRules::check(CompileContext& context, std::size_t imageLength) {
    return Rules(context, imageLength).run();
}

} // namespace tarvik
