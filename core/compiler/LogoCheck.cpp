/*
 * Adapts LogoProfile::check to the LogoCheck interface, moving its errors and warnings into a
 * Result, through one stateless object that all callers share.
 */
#include "compiler/LogoCheck.h"

#include "comm/LogoProfile.h"

namespace tarvik {

namespace {

class ProfileLogoCheck final : public LogoCheck {
public:
    Result check(QvnProject& project, const BlockCatalog& catalog) const override {
        auto found = LogoProfile::check(project, catalog);
        return {std::move(found.errors), std::move(found.warnings)};
    }
};

} // namespace

const LogoCheck& LogoCheck::profile() {
    static const ProfileLogoCheck check;
    return check;
}

} // namespace tarvik
