#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace tarvik {

/// The program's entry in the desktop's autostart folder: a desktop entry that starts the
/// program at the user's login with the launch flag that marks such a launch. Only the entry
/// this program wrote counts as its own; a same-named entry of anyone else is left alone.
class LoginItem {
public:
    static constexpr std::string_view fileName = "tarvik-scada.desktop";
    /// The launch argument the entry adds, and the value it gives it.
    static constexpr std::string_view launchKey = "TarvikLoginLaunch";
    static constexpr std::string_view launchValue = "YES";

    /// The entry in `folder` that starts `program` (an absolute path).
    LoginItem(std::filesystem::path folder, std::string program);
    /// The entry of this program: $XDG_CONFIG_HOME/autostart (by default ~/.config/autostart),
    /// starting the running program's own file.
    static LoginItem forApplication();

    std::filesystem::path file() const { return m_folder / fileName; }

    /// True while the entry is there, is this program's own and is not hidden by the user.
    bool enabled() const;
    /// Writes the entry (and its folder); the error of the write, the old entry then unchanged.
    [[nodiscard]] std::error_code registerItem() const;
    /// Removes the entry when it is this program's own; another entry stays.
    std::error_code unregisterItem() const;

    /// The desktop entry that starts `program` at login.
    static std::string entryText(std::string_view program);

private:
    std::filesystem::path m_folder;
    std::string m_program;
};

} // namespace tarvik
