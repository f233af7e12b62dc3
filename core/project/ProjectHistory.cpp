/*
 * Stores each saved state of a project as a file of its own beside a JSON index, and a stored
 * version counts only while the index lists it. Saving writes the snapshot, then the index, then
 * sweeps snapshots the index leaves out. Listing reads the index, while loading checks the form of
 * the id and opens that file directly. Entries stand oldest first in the index, and saving relies
 * on the last one being the newest. versions, load, save and remove take m_lock, which is not
 * recursive, so the helpers they call must not lock again.
 */
#include "project/ProjectHistory.h"

#include "AppData.h"
#include "AtomicFile.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <openssl/evp.h>

namespace tarvik {

namespace {

using Json = nlohmann::ordered_json;
using Clock = ProjectHistory::Clock;

constexpr const char* kIndexName = "index.json";
constexpr std::string_view kSnapshotSuffix = ".qvn";

// Accepts only the 8-4-4-4-12 form without braces, in either letter case. The cast to unsigned
// char is needed because isxdigit is undefined for negative char values.
bool isUuidText(std::string_view text) {
    if (text.size() != 36) {
        return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? text[i] != '-' : !std::isxdigit(static_cast<unsigned char>(text[i]))) {
            return false;
        }
    }
    return true;
}

// Writes the high half of each byte first, so 0x4F becomes "4f"; the 32 digest bytes give 64
// characters.
std::string sha256Hex(std::string_view text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr);
    static constexpr char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        hex += digits[digest[i] >> 4];
        hex += digits[digest[i] & 0x0F];
    }
    return hex;
}

// None means missing, not a regular file or unreadable, while an empty file gives empty text.
// Callers depend on that difference: an empty index counts as damaged, a missing one does not.
std::optional<std::string> readFile(const std::filesystem::path& path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) {
        return std::nullopt;
    }
    return bytes;
}

// Calendar parts of a time point in UTC; local time would make ids jump back at the end of
// summer time.
struct CivilTime {
    int year;
    unsigned month, day;
    long hour, minute, second, millisecond;
};

CivilTime civil(Clock::time_point time) {
    using namespace std::chrono;
    // floor rounds towards the past even before 1970, so the time of day left after taking off the
    // day is never negative.
    const auto ms = floor<milliseconds>(time);
    const auto day = floor<days>(ms);
    const year_month_day date(day);
    const hh_mm_ss clock(ms - day);
    return {static_cast<int>(date.year()),
            static_cast<unsigned>(date.month()),
            static_cast<unsigned>(date.day()),
            static_cast<long>(clock.hours().count()),
            static_cast<long>(clock.minutes().count()),
            static_cast<long>(clock.seconds().count()),
            static_cast<long>(clock.subseconds().count())};
}

// Fixed widths make the ids sort by time: 31 January 2024, 08:05:09.007 UTC becomes
// "20240131-080509-007.qvn". The layout must stay in step with isVersionID, which decides what may
// be loaded, listed or swept.
std::string versionID(Clock::time_point time) {
    const CivilTime t = civil(time);
    char text[32];
    std::snprintf(text, sizeof text, "%04d%02u%02u-%02ld%02ld%02ld-%03ld", t.year, t.month, t.day,
                  t.hour, t.minute, t.second, t.millisecond);
    return text + std::string(kSnapshotSuffix);
}

// The index keeps milliseconds only, so a date read back can be slightly earlier than the one
// given to save.
std::string isoDate(Clock::time_point time) {
    const CivilTime t = civil(time);
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02ld:%02ld:%02ld.%03ldZ", t.year, t.month,
                  t.day, t.hour, t.minute, t.second, t.millisecond);
    return text;
}

// Reads a fixed number of digits at the front of the text.
std::optional<int> takeDigits(std::string_view& text, std::size_t count) {
    int value = 0;
    // On failure the text is left as it was; on success the digits are cut off the front, so
    // successive calls walk through the string.
    if (text.size() < count ||
        !std::all_of(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(count),
                     [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    std::from_chars(text.data(), text.data() + count, value);
    text.remove_prefix(count);
    return value;
}

bool take(std::string_view& text, char c) {
    if (text.empty() || text.front() != c) {
        return false;
    }
    text.remove_prefix(1);
    return true;
}

// "yyyy-MM-ddTHH:mm:ss", optional fraction, then "Z" or an offset "+HH:mm" / "+HHmm".
std::optional<Clock::time_point> parseIsoDate(std::string_view text) {
    using namespace std::chrono;
    // Each part is read only after its separator matched. A mismatch leaves that part empty and
    // the check below rejects the whole text, whatever the later parts made of the rest.
    const auto year = takeDigits(text, 4);
    const auto month = take(text, '-') ? takeDigits(text, 2) : std::nullopt;
    const auto day = take(text, '-') ? takeDigits(text, 2) : std::nullopt;
    const auto hour = take(text, 'T') ? takeDigits(text, 2) : std::nullopt;
    const auto minute = take(text, ':') ? takeDigits(text, 2) : std::nullopt;
    const auto second = take(text, ':') ? takeDigits(text, 2) : std::nullopt;
    if (!year || !month || !day || !hour || !minute || !second) {
        return std::nullopt;
    }
    // Plain copies: GCC cannot see through the checks above and warns on the optionals.
    const int h = hour.value_or(0);
    const int mi = minute.value_or(0);
    const int s = second.value_or(0);
    // Second 60 is let through for leap seconds; the sum below carries it into the next minute.
    if (h > 23 || mi > 59 || s > 60) {
        return std::nullopt;
    }
    const year_month_day date{std::chrono::year(*year), std::chrono::month(unsigned(*month)),
                              std::chrono::day(unsigned(*day))};
    // Catches dates that have the right digits but do not exist, such as 30 February.
    if (!date.ok()) {
        return std::nullopt;
    }
    milliseconds fraction{0};
    if (take(text, '.')) {
        // The first digit counts 100 ms, the next 10, then 1, and from the fourth on scale is 0.
        // So ".5" gives 500 ms and ".1234" gives 123 ms; further digits are consumed but add
        // nothing.
        int scale = 100;
        bool any = false;
        while (!text.empty() && text.front() >= '0' && text.front() <= '9') {
            fraction += milliseconds((text.front() - '0') * scale);
            scale /= 10;
            any = true;
            text.remove_prefix(1);
        }
        if (!any) {
            return std::nullopt;
        }
    }
    minutes offset{0};
    if (!take(text, 'Z')) {
        const bool behind = !text.empty() && text.front() == '-';
        if (!take(text, '+') && !take(text, '-')) {
            return std::nullopt;
        }
        const auto offsetHours = takeDigits(text, 2);
        // The result is ignored on purpose, because the colon in the offset is optional.
        take(text, ':');
        const auto offsetMinutes = takeDigits(text, 2);
        if (!offsetHours || !offsetMinutes) {
            return std::nullopt;
        }
        offset = hours(*offsetHours) + minutes(*offsetMinutes);
        if (behind) {
            offset = -offset;
        }
    }
    if (!text.empty()) {
        return std::nullopt;
    }
    // The offset is taken off to reach UTC: 12:00 at "+02:00" is 10:00 UTC, and 12:00 at "-02:00"
    // is 14:00 UTC.
    const auto local =
        sys_days(date) + hours(h) + minutes(mi) + seconds(s) + fraction;
    return time_point_cast<Clock::duration>(local - offset);
}

// The type is checked before get, which would throw on a number or null. An entry edited by hand
// therefore cannot break the reading of the index.
std::string stringField(const Json& entry, const char* key) {
    const auto found = entry.find(key);
    return found != entry.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// A fraction such as 12.5 is not an integer to the JSON library and gives 0 as well.
std::int64_t intField(const Json& entry, const char* key) {
    const auto found = entry.find(key);
    return found != entry.end() && found->is_number_integer() ? found->get<std::int64_t>() : 0;
}

// An entry is usable only with a well-formed id and a readable date; whatever else is wrong with
// it only shows as empty text or zero.
std::optional<ProjectHistory::Version> versionFromJson(const Json& entry) {
    if (!entry.is_object()) {
        return std::nullopt;
    }
    ProjectHistory::Version version;
    version.id = stringField(entry, "id");
    const auto date = parseIsoDate(stringField(entry, "date"));
    if (!ProjectHistory::isVersionID(version.id) || !date) {
        return std::nullopt;
    }
    version.date = *date;
    version.note = stringField(entry, "note");
    version.name = stringField(entry, "name");
    version.blocks = intField(entry, "blocks");
    version.pages = intField(entry, "pages");
    version.size = intField(entry, "size");
    return version;
}

// Two saves within one millisecond must not share a file: the later one would overwrite the
// earlier version's snapshot.
std::string freeVersionID(Clock::time_point date,
                          const std::vector<ProjectHistory::Version>& entries) {
    // Steps on by a millisecond until the id is free: if 12:00:00.999 is taken, the id says
    // 12:00:01.000. Only the id moves; the version keeps the date it was given. The entry list is
    // finite, so the search ends.
    for (;; date += std::chrono::milliseconds(1)) {
        auto id = versionID(date);
        if (std::none_of(entries.begin(), entries.end(),
                         [&](const ProjectHistory::Version& v) { return v.id == id; })) {
            return id;
        }
    }
}

// Errors are dropped: a file that stays behind is unlisted, and a later sweep can still take it.
void removeSnapshot(const std::filesystem::path& folder, const std::string& id) {
    std::error_code ignored;
    std::filesystem::remove(folder / id, ignored);
}

// The snapshots in the folder that the index just written does not list: no version points to
// them, so nothing could ever show or load them. Other files stay.
void removeUnlisted(const std::filesystem::path& folder,
                    const std::vector<ProjectHistory::Version>& listed) {
    // Names are collected first and deleted afterwards, because it is unspecified whether a
    // running directory iterator notices files removed meanwhile.
    std::vector<std::string> unlisted;
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        std::error_code ignored;
        // Only names in the form of a version id qualify, which spares index.json. is_regular_file
        // follows links, so symbolic links need their own test to be left alone.
        if (ProjectHistory::isVersionID(name) && it->is_regular_file(ignored) &&
            !it->is_symlink(ignored) &&
            std::none_of(listed.begin(), listed.end(),
                         [&](const ProjectHistory::Version& v) { return v.id == name; })) {
            unlisted.push_back(name);
        }
    }
    for (const std::string& id : unlisted) {
        removeSnapshot(folder, id);
    }
}

// An index that is there but cannot be read: the snapshots beside it are the only trace of the
// versions it listed, so nothing sweeps them while it stands.
bool indexIsDamaged(const std::filesystem::path& folder) {
    const auto text = readFile(folder / kIndexName);
    // With exceptions switched off, a parse error yields a discarded value, which is no array.
    // Valid JSON of another shape, such as an object, counts as damaged too.
    return text && !Json::parse(*text, nullptr, false).is_array();
}

} // namespace

// A limit of 0 becomes 1, so the trimming in save can always keep the version it has just stored.
ProjectHistory::ProjectHistory(std::filesystem::path directory, std::size_t limit)
    : m_directory(std::move(directory)), m_limit(std::max<std::size_t>(limit, 1)) {}

ProjectHistory& ProjectHistory::shared() {
    static ProjectHistory history(appDataDirectory() / "History");
    return history;
}

std::string ProjectHistory::folderName(std::string_view projectID) {
    // UUID text keeps its letter case, so two spellings of one UUID can name two folders. The two
    // forms cannot collide: a UUID has 36 characters, a digest 64.
    return isUuidText(projectID) ? std::string(projectID) : sha256Hex(projectID);
}

bool ProjectHistory::isVersionID(std::string_view id) {
    // yyyyMMdd-HHmmss-SSS.qvn
    static constexpr std::string_view pattern = "dddddddd-dddddd-ddd";
    // The length is settled first, which keeps every index in the loop within the id. As only
    // digits, dashes and the fixed suffix pass, an accepted id holds no path separator and stays
    // inside its folder.
    if (id.size() != pattern.size() + kSnapshotSuffix.size() || !id.ends_with(kSnapshotSuffix)) {
        return false;
    }
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const bool digit = id[i] >= '0' && id[i] <= '9';
        if (pattern[i] == 'd' ? !digit : id[i] != pattern[i]) {
            return false;
        }
    }
    return true;
}

std::vector<ProjectHistory::Version>
ProjectHistory::readIndex(const std::filesystem::path& folder) const {
    std::vector<Version> entries;
    const auto text = readFile(folder / kIndexName);
    if (!text) {
        return entries;
    }
    const Json index = Json::parse(*text, nullptr, false);
    if (!index.is_array()) {
        return entries;
    }
    for (const auto& entry : index) {
        // An unusable entry is skipped alone and the others still load, in their stored order.
        if (auto version = versionFromJson(entry)) {
            entries.push_back(std::move(*version));
        }
    }
    return entries;
}

bool ProjectHistory::writeIndex(const std::filesystem::path& folder,
                                const std::vector<Version>& entries) const {
    Json index = Json::array();
    for (const auto& v : entries) {
        index.push_back(Json{{"id", v.id},
                             {"date", isoDate(v.date)},
                             {"note", v.note},
                             {"name", v.name},
                             {"blocks", v.blocks},
                             {"pages", v.pages},
                             {"size", v.size}});
    }
    // Replace broken UTF-8 in names and notes rather than fail the whole index.
    const auto text = index.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
    // AtomicFile::write gives a value that tests true on failure, hence the negation: this
    // function returns true on success.
    return !AtomicFile::write(folder / kIndexName, text);
}

std::vector<ProjectHistory::Version> ProjectHistory::versions(std::string_view projectID) const {
    std::lock_guard guard(m_lock);
    auto entries = readIndex(m_directory / folderName(projectID));
    // save appends at the end, so the reversed list starts with the newest version.
    std::reverse(entries.begin(), entries.end());
    return entries;
}

std::optional<QvnProject> ProjectHistory::load(const Version& version,
                                               std::string_view projectID) const {
    std::optional<std::string> bytes;
    {
        // The lock covers the file access only. Parsing works on the copied bytes after it is
        // released, so a large project does not hold up other calls.
        std::lock_guard guard(m_lock);
        if (!isVersionID(version.id)) {
            return std::nullopt;
        }
        bytes = readFile(m_directory / folderName(projectID) / version.id);
    }
    if (!bytes) {
        return std::nullopt;
    }
    try {
        // read reports bytes it cannot understand by throwing; callers get the same empty result
        // as for a missing file.
        return QvnProject::read(*bytes);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

ProjectHistory::SaveResult ProjectHistory::save(std::string_view bytes, QvnProject& project,
                                                std::string_view note, Clock::time_point date,
                                                std::chrono::milliseconds mergeInterval) {
    Version version;
    version.date = date;
    version.note = std::string(note);
    // Counted on the tree as it is: the views would add missing sections to the caller's project,
    // and the next save would then differ from this one.
    const XmlNode& root = *project.root();
    if (const auto modules = root.child("MODULES")) {
        for (const auto& node : modules->childrenNamed("MODULE")) {
            // A page name starting with "*" marks a macro page, whose blocks are not counted.
            version.blocks += QvnModule{node}.page().starts_with('*') ? 0 : 1;
        }
    }
    if (const auto pages = root.child("PAGES")) {
        for (const auto& node : pages->childrenNamed("PAGE")) {
            version.pages += QvnPage{node}.isMacro() ? 0 : 1;
        }
    }
    version.name = root.attribute("NAME").value_or("");
    version.size = static_cast<std::int64_t>(bytes.size());
    const auto folder = m_directory / folderName(project.projectID());

    std::lock_guard guard(m_lock);
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        return {SaveOutcome::failed, std::nullopt};
    }
    auto entries = readIndex(folder);
    // Asked before writeIndex replaces the file; after that the damage could no longer be seen.
    const bool sweep = !indexIsDamaged(folder);
    bool mergeWithNewest = false;
    if (!entries.empty()) {
        const Version& newest = entries.back();
        // An unreadable newest snapshot gives an empty optional, which equals no bytes, so the
        // state is stored again instead of being reported as unchanged.
        if (readFile(folder / newest.id) == bytes) {
            return {SaveOutcome::unchanged, std::nullopt};
        }
        // A note on either version prevents the merge, so a version the user described is not
        // replaced by the next save. With an interval of five minutes, un-noted saves at 10:00 and
        // 10:04 leave only the later one.
        mergeWithNewest = note.empty() && newest.note.empty() && date - newest.date < mergeInterval;
    }
    // The entry about to be replaced is still in the list, so the new snapshot cannot take its
    // file name and overwrite it too early.
    version.id = freeVersionID(date, entries);

    // The new snapshot and then the index go first; older snapshots are deleted only once the
    // index no longer lists them, so no failure at any step loses a stored version. Deleting
    // every snapshot the new index leaves out also takes those of saves cut off before.
    if (AtomicFile::write(folder / version.id, bytes)) {
        return {SaveOutcome::failed, std::nullopt};
    }
    if (mergeWithNewest) {
        entries.pop_back();
    }
    entries.push_back(version);
    // With a limit of 3 and the entries A (noted), B, C and the new one, B goes as the oldest
    // without a note. If A, B and C all have notes, A goes. The limit is at least 1, so an older
    // entry always exists here.
    while (entries.size() > m_limit) {
        // Never the version just stored: it is the last entry and stays out of the search.
        const auto candidatesEnd = entries.end() - 1;
        auto victim = std::find_if(entries.begin(), candidatesEnd,
                                   [](const Version& v) { return v.note.empty(); });
        if (victim == candidatesEnd) {
            victim = entries.begin();
        }
        entries.erase(victim);
    }
    if (!writeIndex(folder, entries)) {
        // The new snapshot is in no index, so it is taken back.
        removeSnapshot(folder, version.id);
        return {SaveOutcome::failed, std::nullopt};
    }
    if (sweep) {
        removeUnlisted(folder, entries);
    }
    return {SaveOutcome::stored, version};
}

void ProjectHistory::remove(const Version& version, std::string_view projectID) {
    std::lock_guard guard(m_lock);
    if (!isVersionID(version.id)) {
        return;
    }
    const auto folder = m_directory / folderName(projectID);
    auto entries = readIndex(folder);
    // Erases by id alone; the other fields of the version passed in play no part.
    if (std::erase_if(entries, [&](const Version& v) { return v.id == version.id; }) > 0) {
        // The index first: a listed version whose file is gone would show but not load.
        if (writeIndex(folder, entries)) {
            removeUnlisted(folder, entries);
        }
    }
    // Runs even if no entry matched, so a snapshot the index does not list can be removed as well.
    removeSnapshot(folder, version.id);
}

} // namespace tarvik
