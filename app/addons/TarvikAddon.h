#pragma once

#include <string>

class QWidget;

namespace tarvik {

class TarvikAddonHost;

/// An add-on object as a library's entry function makes it (TarvikAddonABI): its name and
/// the board views it offers for board profiles.
class TarvikAddon {
public:
    virtual ~TarvikAddon() = default;

    /// The name the account lists the add-on under, character for character.
    virtual std::string name() const = 0;
    /// A view to show as the board of the profile (the project's PROFILE, "" when it has none),
    /// or none. Asked on the main thread at every refresh of a board panel; the panel takes the
    /// view over (returning the same view again is fine) and keeps only the last one.
    virtual QWidget* boardView(const std::string& profile, TarvikAddonHost& host) = 0;
};

} // namespace tarvik
