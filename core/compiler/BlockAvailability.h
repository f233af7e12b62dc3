#pragma once

#include "catalog/BlockDef.h"
#include "catalog/PlcProfiles.h"
#include "compiler/CompileContext.h"

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik {

/// Which block types run on which board profile: the compiler's profile tables and the rules
/// built on them, shared by the compiler, the block palette and the assistant.
class BlockAvailability {
public:
    using NameSet = std::set<std::string, std::less<>>;
    /// The profiles an installed extension package allows for an add-on id; none when no
    /// such package is installed, an empty list for every profile.
    using PackageProfiles =
        std::function<std::optional<std::vector<std::string>>(std::string_view addon)>;

    /// About this many blocks fit the RAM of the "Tarvik R4" and "Tarvik ESP8266" boards.
    static constexpr int r4BlockCapacity = 35;
    static constexpr int esp8266BlockCapacity = 60;

    /// Profiles that run the own PLC firmware.
    static const NameSet& ownFirmwareProfiles();
    /// Uno-class own-firmware profile -> board name.
    static const std::map<std::string, std::string, std::less<>>& unoClassBoards();
    /// Block types missing from the Uno-class firmware.
    static const NameSet& unoExcluded();
    /// Block types missing from the "Tarvik ZariZez" firmware on top of unoExcluded().
    static const NameSet& zariZezExcluded();
    /// Block types the palette does not offer on the own-firmware profiles.
    static const NameSet& ownFirmwareExcluded();
    /// "Macro", "Macro IO".
    static const NameSet& macroTypes();
    /// Block type -> the lowest firmware Version that runs it; every other type needs 1.
    static const std::map<std::string, int, std::less<>>& minFirmwareVersion();

    /// Whether blocks of the definition may run on the profile.
    static bool isAvailable(const BlockDef& def, std::string_view profile,
                            const PlcProfiles& profiles = PlcProfiles::shared(),
                            const PackageProfiles& packages = {});
    /// Whether the block palette lists the block for the profile.
    static bool isOffered(const BlockDef& def, std::string_view profile,
                          const PlcProfiles& profiles = PlcProfiles::shared(),
                          const PackageProfiles& packages = {});
    /// Whether the compiler makes a program for the profile.
    static bool supportsProfile(std::string_view profile,
                                const PlcProfiles& profiles = PlcProfiles::shared());
    /// One message per flat block that needs a newer firmware than `version`.
    static std::vector<std::string> unavailableBlockMessages(const CompileContext& context,
                                                             std::int64_t version);
    /// The table's value for the type of each flat block, in order; types not in it skipped.
    static std::vector<int> tableValues(const CompileContext& context,
                                        const std::map<std::string, int, std::less<>>& table);
};

} // namespace tarvik
