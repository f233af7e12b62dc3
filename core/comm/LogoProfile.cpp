/*
 * Decides whether a profile name means the LOGO! board and examines a project against what that
 * board can do. check first walks the blocks and makes an error of each one isSupported rejects,
 * then follows the wires to digital outputs and from analog inputs and warns about channels beyond
 * the base module. The catalog links the two halves: it turns a block's GUID into its definition
 * and a wire's pin number into a label, from which the channel is read. The overloads without a
 * catalog or profile list use the shared ones.
 */
#include "comm/LogoProfile.h"

#include "catalog/BlockCatalog.h"
#include "catalog/PlcProfiles.h"
#include "project/QvnProject.h"

namespace tarvik::LogoProfile {

namespace {

// The base module LOGO! 12/24RCE.
constexpr int baseOutputs = 4;
// Both limits are compared with channels counted from 0, so DO3, which is Q4, passes and DO4,
// which is Q5, gets a warning.
constexpr int baseAnalogInputs = 4;

// The prefix must stand at the very start, and what follows it is parsed as the number: "DO5" with
// "DO" gives 5, while a label with another beginning gives nothing.
std::optional<std::int64_t> channel(const std::string& label, std::string_view prefix) {
    if (label.rfind(prefix, 0) != 0) {
        return std::nullopt;
    }
    return parseDecimal(label.substr(prefix.size()));
}

// The first pin with that index.
std::optional<ResolvedPin> pinAt(const std::vector<ResolvedPin>& pins, std::int64_t index) {
    for (const ResolvedPin& pin : pins) {
        if (pin.index == index) {
            return pin;
        }
    }
    return std::nullopt;
}

// The block at one end of a wire when it is of the given type.
std::optional<QvnModule> blockOfType(QvnProject& project, const BlockCatalog& catalog,
                                     std::optional<std::int64_t> id, std::string_view type) {
    // The lookup runs even without an id, using 0 in its place. The test below then discards
    // whatever it found, so an unconnected end cannot be taken for a block.
    std::optional<QvnModule> module = project.module(id.value_or(0));
    if (!id || !module) {
        return std::nullopt;
    }
    const BlockDef* def = catalog.block(module->guid());
    if (!def || def->type != type) {
        return std::nullopt;
    }
    return module;
}

} // namespace

// Compared with the catalog's type by exact spelling, including case.
const std::set<std::string>& unsupportedBlockTypes() {
    static const std::set<std::string> types{
        "8xPWM",     "2xAO",     "Cnt",      "IRC",      "ReadAI",   "ReadDallas", "StepDriver",
        "IIC_16xAI", "IIC_3xDO", "IIC_8xAI", "IIC_8xAO", "IIC_8xDO", "IIC_9xDI",   "IIC_9xDICnt",
        "SystemCmd", "P3Menu",   "Logger",   "SaveData", "Segment",
    };
    return types;
}

bool isLogo(const std::string& profile) {
    return isLogo(profile, PlcProfiles::shared());
}

bool isLogo(const std::string& profile, const PlcProfiles& profiles) {
    // The given name is resolved to its canonical form first, so the constant it is compared with
    // must itself be the canonical spelling.
    return profiles.canonicalName(profile) == name;
}

bool isSupported(const BlockDef& def) {
    // Three independent reasons rule a block out: its type is listed above, its category is
    // exactly "Communication", or its category begins with "Tarvik/".
    return unsupportedBlockTypes().count(def.type) == 0 && def.category != "Communication" &&
           def.category.rfind("Tarvik/", 0) != 0;
}

CheckResult check(QvnProject& project) {
    return check(project, BlockCatalog::shared());
}

CheckResult check(QvnProject& project, const BlockCatalog& catalog) {
    CheckResult result;
    const std::string profile = project.root()->attribute("PROFILE").value_or("");

    for (const QvnModule& module : project.modules()) {
        // Blocks on a page whose name starts with an asterisk are left out of the hardware check.
        if (module.page().rfind('*', 0) == 0) {
            continue;
        }
        const BlockDef* def = catalog.block(module.guid());
        // A block the catalog does not know gives no message, since nothing tells which hardware
        // it needs.
        if (!def) {
            continue;
        }
        // The inputs, parameters and outputs of a macro are no hardware.
        if (def->type == "Macro IO") {
            const std::optional<std::int64_t> kind = module.node->intAttribute("KIND");
            // A missing KIND counts as one of the harmless kinds. A KIND that is present but gives
            // no number, or lies outside 0 to 2, goes on to the ordinary check.
            if (!module.node->attribute("KIND") || (kind && *kind >= 0 && *kind <= 2)) {
                continue;
            }
        }
        if (!isSupported(*def)) {
            result.errors.push_back("Blok " + module.name() + " [" + def->type +
                                    "] potřebuje hardware, který LOGO! nemá – v projektu LOGO! "
                                    "ho nahraď jiným blokem");
        }
    }

    const std::vector<QvnConnection> inputWires = project.inputConnections();
    // The search goes by wires, so an output pin with nothing connected raises no warning,
    // whatever its channel.
    for (const QvnConnection& wire : inputWires) {
        const std::optional<QvnModule> target =
            blockOfType(project, catalog, wire.inModuleID(), "8xDO");
        if (!target) {
            continue;
        }
        // A wire without a pin number is treated as pin 0. pinAt returns a copy because the pin
        // list is a temporary that is gone after this statement.
        const std::optional<ResolvedPin> pin =
            pinAt(catalog.resolvedPins(*target, profile).inputs, wire.inPinID().value_or(0));
        const std::optional<std::int64_t> n = pin ? channel(pin->label, "DO") : std::nullopt;
        if (n && *n >= baseOutputs) {
            result.warnings.push_back(target->name() + "." + pin->label + " = Q" +
                                      std::to_string(*n + 1) +
                                      ": LOGO! 12/24RCE má jen Q1–Q4, další výstupy potřebují "
                                      "rozšiřující modul");
        }
    }

    // An analog input can feed a block's input or one of its parameters, so both kinds of wire are
    // searched. The warning is given per wire: AI5 connected to three places is reported three
    // times.
    std::vector<QvnConnection> allWires = inputWires;
    const std::vector<QvnConnection> paramWires = project.paramConnections();
    allWires.insert(allWires.end(), paramWires.begin(), paramWires.end());
    for (const QvnConnection& wire : allWires) {
        const std::optional<QvnModule> source =
            blockOfType(project, catalog, wire.outModuleID(), "8xAI");
        if (!source) {
            continue;
        }
        const std::optional<ResolvedPin> pin =
            pinAt(catalog.resolvedPins(*source, profile).outputs, wire.outPinID().value_or(0));
        const std::optional<std::int64_t> n = pin ? channel(pin->label, "AI") : std::nullopt;
        if (n && *n >= baseAnalogInputs) {
            result.warnings.push_back(source->name() + "." + pin->label +
                                      ": LOGO! 12/24RCE má jen AI1–AI4 (svorky I7, I8, I1, I2)");
        }
    }
    return result;
}

} // namespace tarvik::LogoProfile
