/*
 * Turns the board profile INI into a table and answers questions about a board from it. load()
 * reads the bytes; fromBytes() converts and parses them, insists on the default profile and checks
 * each system command before a table is built. value() maps the given name to a section with
 * canonicalName() and climbs from there along BaseProfile, and threadNames() builds on value().
 * boardPinDefault() stands apart: it reads a fixed list in the code, not the INI.
 */
#include "catalog/PlcProfiles.h"

#include "Resources.h"
#include "catalog/Cp1250.h"
#include "catalog/ResourceError.h"
#include "project/QvnProject.h"
#include "project/XmlNode.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <limits>
#include <utility>

namespace tarvik {

namespace {

constexpr int maxChainSections = 16;
constexpr std::int64_t defaultThreadCount = 4;

// Sections starting with "@" hold other data, such as the system commands, so they are neither
// listed as profiles nor matched by name or alias.
bool isProfileSection(std::string_view name) {
    return !name.starts_with('@');
}

// One command line: code|title|label P1|label P2|profiles|help P1|help P2; the fields after the
// title may be left out.
SystemCommand readCommand(const IniFile::Entry& entry, const std::string& fileName) {
    const std::vector<std::string> fields = IniFile::split(entry.value, '|');
    // A field left out reads as empty, so short lines take the same path as lines with empty
    // fields.
    const auto field = [&](std::size_t i) { return i < fields.size() ? fields[i] : std::string(); };
    if (fields.size() < 2 || fields.size() > 7) {
        throw ResourceError::damaged(fileName, entry.line,
                                     "systémový příkaz " + entry.key +
                                         " nemá tvar kód|název|Par1|Par2|profily|nápověda");
    }
    const std::optional<std::int64_t> code = parseNumber(fields[0]);
    // The code must fit an unsigned 16-bit word: 65535 passes, 65536 and -1 do not.
    if (!code || *code < 0 || *code > std::numeric_limits<std::uint16_t>::max()) {
        throw ResourceError::damaged(fileName, entry.line,
                                     "systémový příkaz " + entry.key + " nemá platný kód");
    }
    if (fields[1].empty()) {
        throw ResourceError::damaged(fileName, entry.line,
                                     "systémový příkaz " + entry.key + " nemá název");
    }
    SystemCommand command;
    command.key = entry.key;
    command.code = static_cast<int>(*code);
    command.title = fields[1];
    // An empty label falls back like a missing one: "5|Reset||Krok" gives the labels "Par1" and
    // "Krok".
    command.parameterLabels = {field(2).empty() ? "Par1" : field(2),
                               field(3).empty() ? "Par2" : field(3)};
    command.parameterHelp = {field(5), field(6)};
    // split() gives one empty entry for an empty field. Dropping it keeps the list empty, which
    // stands for every profile; kept, it would tie the command to a profile with no name.
    for (std::string& profile : IniFile::split(field(4), ',')) {
        if (!profile.empty()) {
            command.profiles.push_back(std::move(profile));
        }
    }
    return command;
}

} // namespace

PlcProfiles::PlcProfiles(IniFile file, std::map<std::string, SystemCommand> commands)
    : m_file(std::move(file)), m_commands(std::move(commands)) {}

const PlcProfiles& PlcProfiles::shared() {
    // A failed first read throws out of the initialiser, so the next call tries again.
    static const PlcProfiles table = load(resourcePath("Profiles.ini"));
    return table;
}

PlcProfiles PlcProfiles::load(const std::filesystem::path& path) {
    const std::string fileName = path.filename().string();
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that did not open yields no bytes, so the check can follow the read. An empty file
    // that opens passes here and is refused by fromBytes().
    if (!in.is_open() || in.bad()) {
        throw ResourceError::missing(fileName);
    }
    return fromBytes(bytes, fileName);
}

PlcProfiles PlcProfiles::fromBytes(std::string_view bytes, const std::string& fileName) {
    // The conversion comes first because parse() expects UTF-8; names and values in the table are
    // therefore UTF-8, and look-ups must use it too.
    IniFile file = IniFile::parse(cp1250ToUtf8(bytes), fileName);
    // Every unknown name falls back to the school board, so a table without it (an empty or
    // truncated file) would silently give defaults everywhere.
    if (!file.section(defaultProfileName)) {
        throw ResourceError::damaged(fileName, "chybí profil " + std::string(defaultProfileName));
    }
    std::map<std::string, SystemCommand> commands;
    // The commands section is optional: without it the table has no commands, and this is no
    // error.
    if (const IniFile::Section* section = file.section(commandsSection)) {
        for (const IniFile::Entry& entry : section->entries) {
            // parse() has already merged repeated keys, the later value winning, so emplace()
            // meets each key once.
            commands.emplace(entry.key, readCommand(entry, fileName));
        }
    }
    return PlcProfiles(std::move(file), std::move(commands));
}

std::string PlcProfiles::canonicalName(std::string_view name) const {
    // An empty alias entry ("A,,B") must not capture the empty name.
    if (name.empty()) {
        return std::string(defaultProfileName);
    }
    // A section's own name goes before aliases, so an alias equal to another profile's section
    // name has no effect.
    if (isProfileSection(name) && m_file.section(name)) {
        return std::string(name);
    }
    for (const IniFile::Section& section : m_file.sections()) {
        // The alias is read from the section itself and not through value(): inherited, a base
        // profile's aliases would match its derived profiles as well.
        const IniFile::Entry* alias = section.entry("Alias");
        if (!alias || !isProfileSection(section.name)) {
            continue;
        }
        const std::vector<std::string> names = IniFile::split(alias->value, ',');
        if (std::find(names.begin(), names.end(), name) != names.end()) {
            return section.name;
        }
    }
    return std::string(defaultProfileName);
}

std::optional<std::string> PlcProfiles::value(std::string_view key,
                                              std::string_view profile) const {
    // An unknown or empty profile reads the default section. A known profile that lacks the key
    // does not, unless its BaseProfile chain leads there.
    std::string name = canonicalName(profile);
    // The cap ends a BaseProfile cycle as well as an overlong chain.
    for (int visited = 0; visited < maxChainSections; ++visited) {
        const IniFile::Section* section = m_file.section(name);
        if (!section) {
            return std::nullopt;
        }
        // The section nearest to the profile wins, and an empty value counts as found and ends the
        // search.
        if (const IniFile::Entry* entry = section->entry(key)) {
            return entry->value;
        }
        const IniFile::Entry* base = section->entry("BaseProfile");
        if (!base) {
            return std::nullopt;
        }
        // The base is taken as an exact section name, without aliases or the default fallback, so
        // a base that names no section ends the search with none on the next round.
        name = base->value;
    }
    return std::nullopt;
}

std::vector<std::string> PlcProfiles::profileNames() const {
    std::vector<std::string> names;
    for (const IniFile::Section& section : m_file.sections()) {
        if (isProfileSection(section.name)) {
            names.push_back(section.name);
        }
    }
    return names;
}

std::vector<std::string> threadNames(std::string_view profile, const PlcProfiles& profiles) {
    const std::optional<std::int64_t> threads =
        parseDecimal(profiles.value("Threads", profile).value_or(""));
    // "Threads=0" gives one thread, since a program has at least one; "Threads=3" gives three.
    const std::int64_t count = !threads ? defaultThreadCount : *threads < 2 ? 1 : *threads;
    std::vector<std::string> names;
    for (std::int64_t n = 1; n <= count; ++n) {
        const std::string number = std::to_string(n);
        // Name keys count from 1 and are inherited like other keys; without a Thread3Name along
        // the chain the third thread is "Thread 3".
        names.push_back(
            profiles.value("Thread" + number + "Name", profile).value_or("Thread " + number));
    }
    return names;
}

std::vector<std::string> threadNames(const QvnProject& project, const PlcProfiles& profiles) {
    // The attribute is passed on as written, since value() resolves aliases and the empty name
    // itself.
    return threadNames(project.root()->attribute("PROFILE").value_or(""), profiles);
}

std::optional<int> boardPinDefault(std::string_view blockType, std::string_view pin,
                                   std::string_view profile) {
    struct Default {
        std::string_view profile;
        std::string_view blockType;
        std::string_view pin;
        int number;
    };
    // These are starting values for each block type, not reservations, so blocks may share a pin:
    // on "Tarvik ESP8266" both Encoder PinA and TM1637 Clk start at 14.
    static constexpr Default defaults[] = {
        {"ESP32-DevKit", "Encoder", "PinA", 32},    {"ESP32-DevKit", "Encoder", "PinB", 33},
        {"Tarvik ESP8266", "DS18B20", "Pin", 14},   {"Tarvik ESP8266", "Encoder", "PinA", 14},
        {"Tarvik ESP8266", "TM1637", "Clk", 14},    {"Tarvik ESP8266", "DHT22", "Pin", 12},
        {"Tarvik ESP8266", "Encoder", "PinB", 12},  {"Tarvik ESP8266", "Distance", "Trig", 12},
        {"Tarvik ESP8266", "RgbLed", "Pin", 13},    {"Tarvik ESP8266", "TM1637", "Dio", 13},
        {"Tarvik ESP8266", "Distance", "Echo", 13}, {"Tarvik ESP8266", "Servo", "Pin", 16},
        {"Tarvik ESP8266", "Tone", "Pin", 16},
    };
    for (const Default& d : defaults) {
        // The names are compared as they stand, so an alias finds nothing; callers pass the name
        // canonicalName() gives.
        if (d.profile == profile && d.blockType == blockType && d.pin == pin) {
            return d.number;
        }
    }
    return std::nullopt;
}

} // namespace tarvik
