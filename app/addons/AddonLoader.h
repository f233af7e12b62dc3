#pragma once

#include "Error.h"

#include <memory>
#include <string>
#include <string_view>

namespace tarvik {

class TarvikAddon;

/// Turns the bytes of an add-on library into an accepted add-on object: the bytes go into a
/// sealed anonymous memory file (nothing lands in a shared folder), the system's loader loads
/// it, and the entry's object is accepted only when it speaks this program's interface and
/// carries the requested name. Loaded code is never unloaded. Main thread only.
class AddonLoader {
public:
    AddonLoader() = delete;

    static constexpr const char* kNoTemporaryFile = "nejde zapsat dočasný soubor";
    static constexpr const char* kNoEntry = "doplněk nemá vstupní bod";
    static constexpr const char* kMismatch = "doplněk neodpovídá této verzi Tarviku";

    /// A refused load; what() is shown to the user unchanged.
    class Failure : public Error {
    public:
        using Error::Error;
    };

    /// The accepted object; giving up the last reference hands it back to its library's
    /// release function. Throws Failure.
    static std::shared_ptr<TarvikAddon> load(std::string_view library, const std::string& name);
};

} // namespace tarvik
