#pragma once

#include "project/QvnProject.h"

#include <string>
#include <vector>

namespace tarvik {

class BlockCatalog;

/// The compatibility check of a project against the "Siemens LOGO! 8" profile, run by the
/// compiler for projects on that profile; tests hand in their own.
class LogoCheck {
public:
    /// What the check found.
    struct Result {
        std::vector<std::string> errors;
        std::vector<std::string> warnings;
    };

    virtual ~LogoCheck() = default;
    virtual Result check(QvnProject& project, const BlockCatalog& catalog) const = 0;

    /// The board communication's own check of a LOGO! project.
    static const LogoCheck& profile();
};

} // namespace tarvik
