#pragma once

#include <set>
#include <string>
#include <vector>

namespace tarvik {

class BlockCatalog;
class PlcProfiles;
class QvnProject;
struct BlockDef;

/// What the system knows of the Siemens LOGO! 8 board profile: its name, which blocks a LOGO!
/// cannot run, and the check of a project meant for one.
namespace LogoProfile {

inline constexpr const char* name = "Siemens LOGO! 8";

/// Errors first, warnings second, each in the order found.
struct CheckResult {
    std::vector<std::string> errors;
    std::vector<std::string> warnings;
};

/// Block types that need hardware a LOGO! lacks.
const std::set<std::string>& unsupportedBlockTypes();
/// Whether the profile name stands for the LOGO! profile (aliases resolved).
bool isLogo(const std::string& profile);
bool isLogo(const std::string& profile, const PlcProfiles& profiles);
bool isSupported(const BlockDef& def);
/// Blocks a LOGO! cannot run (errors) and signals beyond the base module (warnings).
CheckResult check(QvnProject& project);
CheckResult check(QvnProject& project, const BlockCatalog& catalog);

} // namespace LogoProfile
} // namespace tarvik
