/*
 * Decides which block types a board profile can take, from constant tables and the firmware
 * version the profile declares. isAvailable() turns the profile name into its canonical form and
 * lets each rule reject the block in turn; isOffered() starts from that answer and narrows it for
 * the palette. The remaining functions test a profile by itself or walk the flat blocks of a
 * compile context. The tables are function-local statics, built on first use and handed out by
 * const reference, so callers share one copy and must not expect to change it.
 */
#include "compiler/BlockAvailability.h"

#include "catalog/BlockCatalog.h"
#include "comm/LogoProfile.h"
#include "project/XmlNode.h"

#include <algorithm>

namespace tarvik {

namespace {

// Compared with canonical profile names, so it has to be spelled exactly as canonicalName()
// returns it.
constexpr std::string_view logoProfile = "Siemens LOGO! 8";
// A prefix with its slash: the micro:bit category below starts with it too, so such a block has to
// pass both category tests of isAvailable().
constexpr std::string_view ownFirmwareCategory = "Tarvik/";
constexpr std::string_view microbitCategory = "Tarvik/micro:bit";

// Falls back to 1, the lowest requirement, both when the profile has no Version and when its text
// is not a decimal number.
std::int64_t firmwareVersion(std::string_view canonical, const PlcProfiles& profiles) {
    const std::optional<std::string> text = profiles.value("Version", canonical);
    return text ? parseDecimal(*text).value_or(1) : 1;
}

// A type missing from the table counts as needing 1. "FSqrt" needs 3, so version 2 answers true
// and version 3 answers false.
bool needsNewerFirmware(std::string_view type, std::int64_t version) {
    const auto& table = BlockAvailability::minFirmwareVersion();
    auto found = table.find(type);
    return version < (found == table.end() ? 1 : found->second);
}

} // namespace

const BlockAvailability::NameSet& BlockAvailability::ownFirmwareProfiles() {
    static const NameSet names = {"ESP32-DevKit", "Tarvik Uno",     "Tarvik ZariZez",
                                  "Tarvik R4",    "Tarvik ESP8266", "Tarvik micro:bit"};
    return names;
}

// Both keys must also stand in ownFirmwareProfiles(), or isAvailable() would refuse them the
// blocks of the own-firmware categories.
const std::map<std::string, std::string, std::less<>>& BlockAvailability::unoClassBoards() {
    static const std::map<std::string, std::string, std::less<>> boards = {
        {"Tarvik Uno", "Arduino UNO R3"}, {"Tarvik ZariZez", "ZariZez"}};
    return boards;
}

// "FSqrt", "FASin" and "FACos" are also in minFirmwareVersion(); listed here, they stay refused on
// these boards even when the profile's version is high enough.
const BlockAvailability::NameSet& BlockAvailability::unoExcluded() {
    static const NameSet types = {"OledConfig", "OledPrint",
                                  "OledBar",    "WaterRegulator",
                                  "Valve",      "CalibTransf",
                                  "DecodeDate", "EncodeDate",
                                  "Ext",        "Ins",
                                  "Mean",       "ILimiter",
                                  "LLimiter",   "Switch2",
                                  "Switch8",    "Shl",
                                  "Sar",        "FMod",
                                  "FSqrt",      "FASin",
                                  "FACos",      "HystComparator",
                                  "AdvCounter", "DelayFilter",
                                  "PulseLen",   "Filter",
                                  "Trigger",    "I2CWriteN",
                                  "I2CReadN",   "I2CConfig"};
    return types;
}

const BlockAvailability::NameSet& BlockAvailability::zariZezExcluded() {
    static const NameSet types = {"Q7NWIntMtx", "Q7NWLongMtx", "Q7NWFloatMtx", "Logger",
                                  "IQRF",       "UserComm",    "FSin",         "FCos",
                                  "Equitherm",  "RgbLed"};
    return types;
}

// Read by isOffered() alone: being listed here hides a type from the palette but does not make
// isAvailable() refuse it.
const BlockAvailability::NameSet& BlockAvailability::ownFirmwareExcluded() {
    static const NameSet types = {"Q7NRInt",
                                  "Q7NRLong",
                                  "Q7NRFloat",
                                  "Q7NRIntMtx",
                                  "Q7NRLongMtx",
                                  "Q7NRFloatMtx",
                                  "Q7NWInt",
                                  "Q7NWLong",
                                  "Q7NWFloat",
                                  "Q7NWIntMtx",
                                  "Q7NWLongMtx",
                                  "Q7NWFloatMtx",
                                  "StoreIntData",
                                  "StoreLongData",
                                  "StoreFloatData",
                                  "IQRF",
                                  "UserComm",
                                  "Logger",
                                  "P3Menu",
                                  "SaveData",
                                  "WeekProgram",
                                  "Cnt",
                                  "IRC",
                                  "ReadDallas",
                                  "StepDriver",
                                  "IIC_16xAI",
                                  "IIC_3xDO",
                                  "IIC_8xAI",
                                  "IIC_8xAO",
                                  "IIC_8xDO",
                                  "IIC_9xDI",
                                  "IIC_9xDICnt",
                                  "CreateIntArray",
                                  "ReadIntArray",
                                  "WriteIntArray",
                                  "CreateLongArray",
                                  "ReadLongArray",
                                  "WriteLongArray",
                                  "ReadFloatArray",
                                  "WriteFloatArray"};
    return types;
}

const BlockAvailability::NameSet& BlockAvailability::macroTypes() {
    static const NameSet types = {"Macro", "Macro IO"};
    return types;
}

// The transparent comparator std::less<> lets find() take a string_view without building a
// std::string.
const std::map<std::string, int, std::less<>>& BlockAvailability::minFirmwareVersion() {
    static const std::map<std::string, int, std::less<>> versions = {
        {"SystemCmd", 2},      {"If", 2},
        {"Else", 2},           {"EndIf", 2},
        {"Default", 2},        {"FSqrt", 3},
        {"FASin", 3},          {"FACos", 3},
        {"CreateIntArray", 3}, {"CreateLongArray", 3},
        {"ReadIntArray", 3},   {"ReadLongArray", 3},
        {"ReadFloatArray", 3}, {"WriteIntArray", 3},
        {"WriteLongArray", 3}, {"WriteFloatArray", 3}};
    return versions;
}

// The first rule that fails ends the check. A new rule placed below the LOGO! branch has no effect
// on that profile, and one placed below the "Tarvik ZariZez" branch has none on that board.
bool BlockAvailability::isAvailable(const BlockDef& def, std::string_view profile,
                                    const PlcProfiles& profiles, const PackageProfiles& packages) {
    const std::string p = profiles.canonicalName(profile);
    const std::string& type = def.type;
    // Stands before the LOGO! branch, so the version requirement holds for that profile as well.
    if (needsNewerFirmware(type, firmwareVersion(p, profiles))) {
        return false;
    }
    const bool ownFirmwareBlock = def.category.starts_with(ownFirmwareCategory);
    // LogoProfile gives the final answer here; the category, add-on and Uno-class rules below are
    // not consulted.
    if (p == logoProfile) {
        return LogoProfile::isSupported(def);
    }
    if (ownFirmwareBlock && !ownFirmwareProfiles().contains(p)) {
        return false;
    }
    if (def.category == microbitCategory && p != "Tarvik micro:bit") {
        return false;
    }
    if (def.addon) {
        std::optional<std::vector<std::string>> allowed;
        // The catalog's own table goes first; an installed package is asked only about an add-on
        // id that the table does not list. The default `packages` is an empty std::function, which
        // tests false and is not called.
        auto fixed = BlockCatalog::addonProfiles().find(*def.addon);
        if (fixed != BlockCatalog::addonProfiles().end()) {
            allowed = fixed->second;
        } else if (packages) {
            allowed = packages(*def.addon);
        }
        // No answer and an empty list both mean no restriction. With the list {"ESP32-DevKit"},
        // the profile "Tarvik R4" is rejected.
        if (allowed && !allowed->empty() &&
            std::find(allowed->begin(), allowed->end(), p) == allowed->end()) {
            return false;
        }
    }
    // Must precede the "Tarvik ZariZez" branch, which returns directly: "FSqrt" is refused here
    // for that board, "FSin" only by its own table below.
    if (unoClassBoards().contains(p) && unoExcluded().contains(type)) {
        return false;
    }
    if (p == "Tarvik ESP8266" && type == "2xAO") {
        return false;
    }
    if (p == "Tarvik ZariZez") {
        return !zariZezExcluded().contains(type);
    }
    return true;
}

bool BlockAvailability::isOffered(const BlockDef& def, std::string_view profile,
                                  const PlcProfiles& profiles, const PackageProfiles& packages) {
    if (macroTypes().contains(def.type) || !isAvailable(def, profile, profiles, packages)) {
        return false;
    }
    // The exclusion list concerns own-firmware boards only, so for other profiles the answer of
    // isAvailable() stands.
    if (!ownFirmwareProfiles().contains(profiles.canonicalName(profile))) {
        return true;
    }
    return !ownFirmwareExcluded().contains(def.type);
}

bool BlockAvailability::supportsProfile(std::string_view profile, const PlcProfiles& profiles) {
    const std::string p = profiles.canonicalName(profile);
    return ownFirmwareProfiles().contains(p) || p == logoProfile;
}

std::vector<std::string> BlockAvailability::unavailableBlockMessages(const CompileContext& context,
                                                                     std::int64_t version) {
    std::vector<std::string> messages;
    // The version comes from the caller, not from a profile, and the other rules of isAvailable()
    // play no part in these messages.
    context.forEachBlockOf(
        [&](const BlockDef* def) { return needsNewerFirmware(blockType(def), version); },
        [&](const FlatModule& module) {
            messages.push_back("Modul " + module.label() + " [" + std::string(module.type()) +
                               "]: v tomto profilu PLC není dostupný");
        });
    return messages;
}

std::vector<int>
BlockAvailability::tableValues(const CompileContext& context,
                               const std::map<std::string, int, std::less<>>& table) {
    std::vector<int> values;
    context.forEachDefinitionOf(
        [&](const BlockDef* def) { return table.contains(blockType(def)); },
        [&](const BlockDef* def) { values.push_back(table.find(blockType(def))->second); });
    return values;
}

} // namespace tarvik
