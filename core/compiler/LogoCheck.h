#pragma once

#include "project/QvnProject.h"

#include <set>
#include <string>
#include <vector>

namespace tarvik {

/// The compatibility check of a project against the "Siemens LOGO! 8" profile, which the board
/// communication subsystem provides. Until it does, the compiler runs one that finds nothing.
class LogoCheck {
public:
    /// What the check found.
    struct Result {
        std::vector<std::string> errors;
        std::vector<std::string> warnings;
    };

    virtual ~LogoCheck() = default;
    virtual Result check(QvnProject& project) const = 0;

    /// A check that adds nothing.
    static const LogoCheck& none();
    /// The 19 block types a LOGO! 8 cannot run.
    static const std::set<std::string, std::less<>>& unsupportedBlockTypes();
};

} // namespace tarvik
