#pragma once

#include "settings/LaunchArguments.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <variant>
#include <vector>

namespace tarvik {

/// One stored setting; the type written is the type read back.
using SettingValue = std::variant<bool, std::int64_t, double, std::string>;

/// The user's defaults: typed values kept as a JSON object in one file, rewritten atomically on
/// every change, under a read-only layer of the launch's "-Key value" arguments, which win
/// while the process runs and are never written. Safe to use from any thread.
class SettingsStore {
public:
    /// Keys honoured from the launch arguments only: never read from the file, never written.
    static constexpr std::string_view launchOnlyKeys[] = {"TarvikOrvanePin", "TarvikOrvaneLan",
                                                          "TarvikLoginLaunch"};

    /// Reads the file; a missing or damaged file gives an empty store (rewritten on the first
    /// change).
    explicit SettingsStore(std::filesystem::path file);

    /// The store of the process, $XDG_CONFIG_HOME/Tarvik/settings.json (by default under
    /// ~/.config), read on first use.
    static SettingsStore& shared();
    /// Removes the leftovers of writes cut off in an earlier run from the settings' folder and
    /// the data folder, every folder below them included; the program does it once at start.
    static void removeLeftoversOfEarlierRuns();
    /// Where shared() keeps its file.
    static std::filesystem::path defaultPath();

    const std::filesystem::path& path() const { return m_path; }

    /// Replaces the launch layer; its values are texts, as typed.
    void setLaunchArguments(const LaunchArguments& arguments);

    /// The launch value when there is one, else the stored value.
    std::optional<SettingValue> value(std::string_view key) const;
    /// True for a Boolean true, a non-zero number, or a text that (after blanks, a sign and
    /// zeros) begins with Y, y, T, t or a digit 1-9; false otherwise and when absent.
    bool boolValue(std::string_view key) const;
    /// A number, 1 or 0 for a Boolean, or the decimal number a text begins with; 0 otherwise.
    double doubleValue(std::string_view key) const;
    /// As doubleValue, truncated towards zero (limited to the 64-bit range).
    std::int64_t integerValue(std::string_view key) const;
    /// The value when it is a text; none for every other type and when absent.
    std::optional<std::string> stringValue(std::string_view key) const;

    /// Stores the value and rewrites the file; the error of the write, or operation_not_permitted
    /// for a launch-only key (which is then not stored at all).
    std::error_code set(std::string_view key, SettingValue value);
    /// Stores several values with one rewrite of the file; nothing is stored when one of the
    /// keys is launch-only (operation_not_permitted).
    std::error_code setAll(std::vector<std::pair<std::string, SettingValue>> values);
    /// Removes a stored value and rewrites the file; the launch layer stays.
    std::error_code remove(std::string_view key);

    static bool isLaunchOnly(std::string_view key);

    /// From now on changes stay in this store and the file is left as it is: the render and
    /// test launch modes change settings while they run, which must not reach the user's file.
    void keepChangesInMemory();

private:
    std::error_code writeLocked() const;

    std::filesystem::path m_path;
    bool m_inMemory = false;
    std::map<std::string, SettingValue, std::less<>> m_stored;
    std::map<std::string, std::string, std::less<>> m_launch;
    mutable std::mutex m_lock;
};

} // namespace tarvik
