/*
 * Holds the program's settings in memory over a JSON file. Reads look in the launch arguments
 * first and then in the stored values, and the typed getters convert what they find, since launch
 * values are always text. Changes go to the stored map alone, and each one rewrites the whole file
 * unless changes are kept in memory. Launch-only keys are ignored when the file is read and
 * refused when set. One lock covers both maps, and writeLocked expects it to be held.
 */
#include "settings/SettingsStore.h"

#include "AppData.h"
#include "AtomicFile.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>

namespace tarvik {

namespace {

std::string_view skipBlanks(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    return first == std::string_view::npos ? std::string_view() : text.substr(first);
}

// Skips blanks, one sign and leading zeros, then judges the next character. So "YES", "+007" and
// "-1" are true, while "000", "on" and "0.5" are false; the last stops at the point.
bool textIsTrue(std::string_view text) {
    text = skipBlanks(text);
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && text.front() == '0') {
        text.remove_prefix(1);
    }
    if (text.empty()) {
        return false;
    }
    const char c = text.front();
    return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

// The decimal number a text begins with; from_chars, unlike strtod, ignores the C locale,
// which the window toolkit sets from the user's environment.
double textNumber(std::string_view text) {
    // from_chars accepts neither leading blanks nor a plus sign, so both are removed first; a
    // minus it reads itself. Trailing text is ignored: "12px" gives 12. Text without a number, or
    // one out of range, gives 0.
    text = skipBlanks(text);
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    double number = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), number);
    return result.ec == std::errc() ? number : 0;
}

std::optional<SettingValue> fromJson(const nlohmann::json& value) {
    switch (value.type()) {
    case nlohmann::json::value_t::boolean:
        return SettingValue(value.get<bool>());
    case nlohmann::json::value_t::number_integer:
        return SettingValue(value.get<std::int64_t>());
    // The JSON parser reports non-negative integers as unsigned, so an ordinary 5 comes through
    // here and is stored as a signed integer. Above 9223372036854775807 the value becomes a double
    // and may lose its last digits.
    case nlohmann::json::value_t::number_unsigned: {
        const auto number = value.get<std::uint64_t>();
        if (number <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return SettingValue(static_cast<std::int64_t>(number));
        }
        return SettingValue(static_cast<double>(number));
    }
    case nlohmann::json::value_t::number_float:
        return SettingValue(value.get<double>());
    case nlohmann::json::value_t::string:
        return SettingValue(value.get<std::string>());
    default:
        // Lists, objects and null are no settings of this program.
        return std::nullopt;
    }
}

nlohmann::json toJson(const SettingValue& value) {
    // The type held decides the JSON type, so a boolean is written as true or false and not as 1
    // or 0.
    return std::visit([](const auto& v) { return nlohmann::json(v); }, value);
}

} // namespace

SettingsStore::SettingsStore(std::filesystem::path file) : m_path(std::move(file)) {
    std::ifstream in(m_path, std::ios::binary);
    if (!in) {
        return;
    }
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The final false makes the parser return a discarded value instead of throwing. That is not
    // an object, so a damaged file, like a missing one, starts the store empty.
    const nlohmann::json document = nlohmann::json::parse(bytes, nullptr, false);
    if (!document.is_object()) {
        return;
    }
    for (const auto& [key, value] : document.items()) {
        // Skipped entries do not enter m_stored, so the next write leaves them out of the file.
        if (isLaunchOnly(key)) {
            continue;
        }
        if (auto setting = fromJson(value)) {
            m_stored.emplace(key, std::move(*setting));
        }
    }
}

void SettingsStore::removeLeftoversOfEarlierRuns() {
    // Two directories are cleared, the one holding the settings file and the application's data
    // location.
    AtomicFile::removeLeftovers(defaultPath().parent_path());
    AtomicFile::removeLeftovers(appDataLocation());
}

SettingsStore& SettingsStore::shared() {
    // A function-local static is created on the first call, once even if several threads make it
    // together.
    static SettingsStore store(defaultPath());
    return store;
}

std::filesystem::path SettingsStore::defaultPath() {
    return configHome() / "Tarvik" / "settings.json";
}

bool SettingsStore::isLaunchOnly(std::string_view key) {
    return std::find(std::begin(launchOnlyKeys), std::end(launchOnlyKeys), key) !=
           std::end(launchOnlyKeys);
}

void SettingsStore::setLaunchArguments(const LaunchArguments& arguments) {
    std::lock_guard guard(m_lock);
    // This replaces all earlier launch values, and they are not written to the file.
    m_launch = arguments.values;
}

std::optional<SettingValue> SettingsStore::value(std::string_view key) const {
    std::lock_guard guard(m_lock);
    if (auto found = m_launch.find(key); found != m_launch.end()) {
        // A launch value comes back as text whatever it looks like, so "-size 5" yields the string
        // "5"; the number and boolean getters parse it, and stringValue returns it as it is.
        return SettingValue(found->second);
    }
    if (auto found = m_stored.find(key); found != m_stored.end()) {
        return found->second;
    }
    return std::nullopt;
}

bool SettingsStore::boolValue(std::string_view key) const {
    const auto setting = value(key);
    if (!setting) {
        return false;
    }
    return std::visit(
        [](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::string>) {
                return textIsTrue(v);
            } else {
                return v != 0;
            }
        },
        *setting);
}

double SettingsStore::doubleValue(std::string_view key) const {
    const auto setting = value(key);
    if (!setting) {
        return 0;
    }
    return std::visit(
        [](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::string>) {
                return textNumber(v);
            } else {
                return static_cast<double>(v);
            }
        },
        *setting);
}

std::int64_t SettingsStore::integerValue(std::string_view key) const {
    const auto setting = value(key);
    // A stored integer is returned directly because a double is exact only up to 2^53;
    // 9007199254740993 would come back as 9007199254740992.
    if (const auto* integer = setting ? std::get_if<std::int64_t>(&*setting) : nullptr) {
        return *integer;
    }
    const double number = doubleValue(key);
    // Converting NaN or an out-of-range double to an integer is undefined behaviour, so these
    // cases are settled before the cast, which cuts towards zero: 2.9 gives 2 and -2.9 gives -2.
    if (std::isnan(number)) {
        return 0;
    }
    // 2^63 itself is not representable; every double below it is.
    constexpr double limit = 9223372036854775808.0;
    if (number >= limit) {
        return std::numeric_limits<std::int64_t>::max();
    }
    // Strictly less, because -2^63 is itself a valid integer and can go through the cast.
    if (number < -limit) {
        return std::numeric_limits<std::int64_t>::min();
    }
    return static_cast<std::int64_t>(number);
}

std::optional<std::string> SettingsStore::stringValue(std::string_view key) const {
    const auto setting = value(key);
    // Numbers and booleans are not turned into text; for them the result is nullopt, as for a
    // missing key.
    if (const auto* text = setting ? std::get_if<std::string>(&*setting) : nullptr) {
        return *text;
    }
    return std::nullopt;
}

std::error_code SettingsStore::set(std::string_view key, SettingValue value) {
    if (isLaunchOnly(key)) {
        return std::make_error_code(std::errc::operation_not_permitted);
    }
    std::lock_guard guard(m_lock);
    // Memory changes before the file does, so after a write error the new value still applies in
    // this run. A launch value for the same key continues to hide it.
    m_stored.insert_or_assign(std::string(key), std::move(value));
    return writeLocked();
}

std::error_code SettingsStore::setAll(std::vector<std::pair<std::string, SettingValue>> values) {
    // All keys are checked before any is stored, so one launch-only key refuses the whole batch
    // without changing anything. The accepted values then share a single write.
    for (const auto& [key, value] : values) {
        if (isLaunchOnly(key)) {
            return std::make_error_code(std::errc::operation_not_permitted);
        }
    }
    std::lock_guard guard(m_lock);
    for (auto& [key, value] : values) {
        m_stored.insert_or_assign(std::move(key), std::move(value));
    }
    return writeLocked();
}

std::error_code SettingsStore::remove(std::string_view key) {
    std::lock_guard guard(m_lock);
    // Removes the stored value alone; a launch value for the key stays visible. The file is
    // written even when the key was not there.
    if (auto found = m_stored.find(key); found != m_stored.end()) {
        m_stored.erase(found);
    }
    return writeLocked();
}

void SettingsStore::keepChangesInMemory() {
    std::lock_guard guard(m_lock);
    m_inMemory = true;
}

std::error_code SettingsStore::writeLocked() const {
    // Reports success without touching the disk once keepChangesInMemory has been called.
    if (m_inMemory) {
        return {};
    }
    nlohmann::json document = nlohmann::json::object();
    for (const auto& [key, value] : m_stored) {
        document[key] = toJson(value);
    }
    std::error_code error;
    // The directory may not exist on a first run; an existing one is no error.
    std::filesystem::create_directories(m_path.parent_path(), error);
    if (error) {
        return error;
    }
    return AtomicFile::write(m_path, document.dump(2) + "\n");
}

} // namespace tarvik
