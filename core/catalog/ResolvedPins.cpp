#include "catalog/ResolvedPins.h"

#include "catalog/PlcProfiles.h"
#include "catalog/ResourceError.h"
#include "project/OptionalPin.h"
#include "project/QvnProject.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <optional>
#include <span>

namespace tarvik {

namespace {

std::vector<ResolvedPin>& sideOf(ResolvedPins& pins, PinKind kind) {
    switch (kind) {
    case PinKind::input:
        return pins.inputs;
    case PinKind::parameter:
        return pins.params;
    case PinKind::output:
        return pins.outputs;
    }
    return pins.inputs;
}

/// A label split into its stem and trailing number: "X0" -> ("X", 0), "Mod" -> ("Mod", none).
struct NumberedLabel {
    std::string stem;
    std::optional<std::int64_t> number;
};

NumberedLabel splitNumber(std::string_view label) {
    std::size_t end = label.size();
    while (end > 0 && label[end - 1] >= '0' && label[end - 1] <= '9') {
        --end;
    }
    std::string_view digits = label.substr(end);
    // A digit run too long for a counter stays part of the name.
    if (digits.empty() || digits.size() > 9) {
        return {std::string(label), std::nullopt};
    }
    return {std::string(label.substr(0, end)), std::stoll(std::string(digits))};
}

std::optional<std::string> nonEmpty(std::optional<std::string> text) {
    return text && !text->empty() ? text : std::nullopt;
}

/// A pin named by the element itself: PIN_NAME, else NAME, else its position. The type is the
/// element's TYPE; the definition's pin of that name, if any, adds its type and help.
ResolvedPin fromElement(const QvnPin& pin, PinKind kind, int index,
                        const std::vector<const PinDef*>& defPins) {
    ResolvedPin resolved;
    resolved.kind = kind;
    resolved.index = index;
    resolved.label =
        nonEmpty(pin.pinName())
            .value_or(nonEmpty(pin.node->attribute("NAME")).value_or(std::to_string(index)));
    auto named = std::find_if(defPins.begin(), defPins.end(),
                              [&](const PinDef* def) { return def->abbr == resolved.label; });
    std::optional<PinDataType> defType;
    if (named != defPins.end()) {
        defType = (*named)->type;
        resolved.help = (*named)->help;
    }
    resolved.type = pin.dataType().value_or(defType.value_or(PinDataType::any));
    return resolved;
}

ResolvedPin fromDef(const PinDef& pin, std::string label) {
    return ResolvedPin{std::move(label), pin.kind, pin.type, pin.help, 0};
}

/// The optional pins of the table that may belong to the type: none for most types, whose
/// pins then need not be looked up one by one.
std::span<const OptionalPin> optionalPinsOf(const BlockDef& def) {
    std::span<const OptionalPin> optional = QvnProject::optionalPins();
    if (std::none_of(optional.begin(), optional.end(),
                     [&](const OptionalPin& o) { return o.blockType == def.type; })) {
        return {};
    }
    return optional;
}

/// The definition's pins of one side that the block has now: optional pins (of `optional`,
/// see optionalPinsOf) whose switch is off are left out.
std::vector<const PinDef*> defPinsOf(const BlockDef& def, PinKind kind, const QvnModule& module,
                                     std::span<const OptionalPin> optional) {
    std::vector<const PinDef*> pins;
    for (const PinDef& pin : def.pins) {
        auto option = std::find_if(optional.begin(), optional.end(), [&](const OptionalPin& o) {
            return o.blockType == def.type && o.kind == kind && o.pinName == pin.abbr;
        });
        if (pin.kind == kind &&
            (option == optional.end() || module.optionFlag(option->attribute))) {
            pins.push_back(&pin);
        }
    }
    return pins;
}

/// The first number of a variable group whose abbreviation ends in no digits: the groups the
/// board's records count from 1 (C1..., Val1..., I1..., L1..., F1...), the others from 0.
std::int64_t firstGroupNumber(std::string_view blockType) {
    static constexpr std::string_view fromOne[] = {"MCompare",   "Logger",      "UserComm",
                                                   "Q7NWIntMtx", "Q7NWLongMtx", "Q7NWFloatMtx"};
    return std::find(std::begin(fromOne), std::end(fromOne), blockType) != std::end(fromOne) ? 1
                                                                                             : 0;
}

/// How many of the `extra` element pins each of the variable groups holds: the Logger's three
/// groups are sized by its count attributes when those add up; otherwise the pins are shared
/// out evenly, the first groups taking the remainder (the X and Y points of a characteristic).
std::vector<std::size_t> groupSizes(std::string_view blockType, const QvnModule& module,
                                    std::size_t groups, std::size_t extra) {
    if (blockType == "Logger" && groups == 3) {
        std::vector<std::size_t> sizes;
        for (const char* attribute : {"INT_INPUT_COUNT", "LONG_INPUT_COUNT", "FLOAT_INPUT_COUNT"}) {
            std::optional<std::int64_t> count = module.node->intAttribute(attribute);
            if (!count || *count < 0 || static_cast<std::uint64_t>(*count) > extra) {
                break;
            }
            sizes.push_back(static_cast<std::size_t>(*count));
        }
        std::size_t total = 0;
        for (std::size_t size : sizes) {
            total += size;
        }
        if (sizes.size() == groups && total == extra) {
            return sizes;
        }
    }
    std::vector<std::size_t> sizes;
    for (std::size_t group = 0; group < groups; ++group) {
        sizes.push_back(extra / groups + (group < extra % groups ? 1 : 0));
    }
    return sizes;
}

/// Lays the definition's pins over the element's `count` pins. The element pins beyond the
/// fixed ones fill the variable groups, each numbered on from its first label (X0, X1...;
/// C1, C2...); pins beyond the definition continue the last label's numbering.
std::vector<ResolvedPin> layOut(const std::vector<const PinDef*>& pins, std::size_t count,
                                std::string_view blockType, const QvnModule& module) {
    auto groups = static_cast<std::size_t>(
        std::count_if(pins.begin(), pins.end(), [](const PinDef* pin) { return pin->variable; }));
    std::size_t fixed = pins.size() - groups;
    std::vector<std::size_t> sizes =
        groupSizes(blockType, module, groups, count > fixed ? count - fixed : 0);
    std::vector<ResolvedPin> laid;
    laid.reserve(std::max(count, pins.size()));
    std::size_t group = 0;
    for (const PinDef* pin : pins) {
        if (!pin->variable) {
            laid.push_back(fromDef(*pin, pin->abbr));
            continue;
        }
        NumberedLabel label = splitNumber(pin->abbr);
        std::int64_t first = label.number.value_or(firstGroupNumber(blockType));
        for (std::size_t j = 0; j < sizes[group]; ++j) {
            auto number = first + static_cast<std::int64_t>(j);
            laid.push_back(fromDef(*pin, label.stem + std::to_string(number)));
        }
        ++group;
    }
    if (laid.size() < count) {
        NumberedLabel last = splitNumber(laid.empty() ? pins.back()->abbr : laid.back().label);
        std::int64_t next = last.number.value_or(0) + 1;
        while (laid.size() < count) {
            laid.push_back(fromDef(*pins.back(), last.stem + std::to_string(next++)));
        }
    }
    laid.resize(count, ResolvedPin{});
    for (std::size_t i = 0; i < laid.size(); ++i) {
        laid[i].index = static_cast<int>(i);
    }
    return laid;
}

/// The channel labels of a board I/O block's side, starting at element position `first`.
struct Channels {
    std::size_t first = 0;
    std::vector<std::string> labels;
};

std::optional<Channels> boardChannels(std::string_view type, PinKind kind, const XmlNode& module) {
    auto range = [](std::string_view stem, int count) {
        std::vector<std::string> labels;
        for (int channel = 0; channel < count; ++channel) {
            labels.push_back(std::string(stem) + std::to_string(channel));
        }
        return labels;
    };
    if (type == "8xDI" && kind == PinKind::output) {
        // One output per set bit of the 16-bit channel mask, lowest channel first.
        auto mask = static_cast<std::uint64_t>(module.numberAttribute("PIN_MASK", 255));
        Channels channels;
        for (int bit = 0; bit < 16; ++bit) {
            if ((mask >> bit) & 1U) {
                channels.labels.push_back("DI" + std::to_string(bit));
            }
        }
        return channels;
    }
    if (type == "8xDO" && kind == PinKind::input) {
        // Input 0 is the enable; channels 0..PIN_COUNT-1 follow, less the hidden ones. The
        // hidden mask is a 64-bit word, so no board has more channels than that.
        std::int64_t count =
            std::clamp<std::int64_t>(module.numberAttribute("PIN_COUNT", 8), 0, 64);
        auto hidden = static_cast<std::uint64_t>(module.numberAttribute("HIDDEN_PIN_MASK", 0));
        Channels channels{1, {}};
        for (int channel = 0; channel < count; ++channel) {
            if (((hidden >> channel) & 1U) == 0) {
                channels.labels.push_back("DO" + std::to_string(channel));
            }
        }
        return channels;
    }
    if (type == "8xAI" && kind == PinKind::output) {
        return Channels{0, range("AI", 8)};
    }
    if (type == "8xPWM" && kind == PinKind::input) {
        return Channels{1, range("AO", 8)};
    }
    if (type == "2xAO" && kind == PinKind::input) {
        return Channels{1, range("AO", 2)};
    }
    return std::nullopt;
}

/// The system command a SystemCmd block runs: the first one (for the profile) whose code is
/// the constant on the Cmd input.
std::optional<SystemCommand> systemCommand(const QvnModule& module, std::string_view profile,
                                           const PlcProfiles* profiles) {
    std::vector<QvnPin> inputs = module.inputPins();
    std::optional<std::int64_t> code =
        inputs.size() > 1 ? parseNumber(inputs[1].value().value_or("")) : std::nullopt;
    if (!code) {
        return std::nullopt;
    }
    try {
        const PlcProfiles& table = profiles != nullptr ? *profiles : PlcProfiles::shared();
        const std::string canonical = table.canonicalName(profile);
        for (const auto& [key, command] : table.commands()) {
            bool forProfile = command.profiles.empty() ||
                              std::find(command.profiles.begin(), command.profiles.end(),
                                        canonical) != command.profiles.end();
            if (command.code == *code && forProfile) {
                return command;
            }
        }
    } catch (const ResourceError&) {
        // Without the profile table the block keeps its definition's parameter names; the
        // damaged resource is reported where the program starts.
    }
    return std::nullopt;
}

void nameByCommand(std::vector<ResolvedPin>& params, const SystemCommand& command) {
    for (std::size_t i = 0; i < params.size(); ++i) {
        if (i < command.parameterLabels.size() && !command.parameterLabels[i].empty()) {
            params[i].label = command.parameterLabels[i];
        }
        if (i < command.parameterHelp.size() && !command.parameterHelp[i].empty()) {
            params[i].help = command.parameterHelp[i];
        }
    }
}

} // namespace

ResolvedPins resolvePins(const QvnModule& module, const BlockDef* def, PinNaming naming,
                         std::string_view profile, const PlcProfiles* profiles) {
    ResolvedPins resolved;
    const std::span<const OptionalPin> optional =
        def != nullptr ? optionalPinsOf(*def) : std::span<const OptionalPin>();
    for (PinKind kind : {PinKind::input, PinKind::parameter, PinKind::output}) {
        std::vector<const PinDef*> defPins =
            def != nullptr ? defPinsOf(*def, kind, module, optional) : std::vector<const PinDef*>();
        std::vector<ResolvedPin>& side = sideOf(resolved, kind);
        if (naming == PinNaming::element || defPins.empty()) {
            module.visitPins(kind, [&](const XmlNodePtr& pin) {
                const auto index = static_cast<int>(side.size());
                side.push_back(fromElement(QvnPin{pin}, kind, index, defPins));
            });
            continue;
        }
        // The definition names the pins: only their number is read of the element.
        side = layOut(defPins, module.pinCount(kind), def->type, module);
        if (auto channels = boardChannels(def->type, kind, *module.node)) {
            for (std::size_t i = 0; i < channels->labels.size(); ++i) {
                if (channels->first + i < side.size()) {
                    side[channels->first + i].label = channels->labels[i];
                }
            }
        }
        if (def->type == "SystemCmd" && kind == PinKind::parameter) {
            if (auto command = systemCommand(module, profile, profiles)) {
                nameByCommand(side, *command);
            }
        }
    }
    return resolved;
}

} // namespace tarvik
