#pragma once

#include <string>

namespace tarvik {

/// How the board of a profile is drawn.
struct BoardLook {
    /// The profile's canonical name, which also chooses the pin map.
    std::string profile;
    /// The school board's look: every profile that runs neither the own board firmware nor is
    /// the LOGO!.
    bool braxo = true;
    bool zariZez = false;
    bool microbit = false;

    bool operator==(const BoardLook&) const = default;

    /// The look for a raw PROFILE value.
    static BoardLook of(const std::string& profile);
};

} // namespace tarvik
