/*
 * Reads INI text in one pass and answers look-ups by linear search, so sections and entries keep
 * the order in which they first occur. parse() fills the lists; section(), entry() and value()
 * then only read them through findBy(), which compares names exactly. The pointers returned by
 * section() and entry() lead into those lists and hold only while these are neither changed nor
 * destroyed.
 */
#include "catalog/IniFile.h"

#include "catalog/ResourceError.h"

#include <algorithm>

namespace tarvik {

// The result is a view into the caller's text and must not outlive it; blanks alone give an empty
// view.
std::string_view IniFile::trim(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && blank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

std::vector<std::string> IniFile::split(std::string_view text, char separator) {
    std::vector<std::string> parts;
    while (true) {
        const std::size_t at = text.find(separator);
        // For the last part `at` is npos and substr() takes the rest, so the list has at least one
        // entry: "A,,B" gives three, an empty text gives one empty entry.
        parts.emplace_back(trim(text.substr(0, at)));
        if (at == std::string_view::npos) {
            return parts;
        }
        text.remove_prefix(at + 1);
    }
}

namespace {

// The first item whose field equals the text, else nullptr; const-ness follows the list.
template <typename Items, typename Field>
auto findBy(Items& items, Field field, std::string_view text) -> decltype(&*items.begin()) {
    const auto found = std::find_if(items.begin(), items.end(),
                                    [&](const auto& item) { return item.*field == text; });
    return found == items.end() ? nullptr : &*found;
}

} // namespace

const IniFile::Entry* IniFile::Section::entry(std::string_view key) const {
    return findBy(entries, &Entry::key, key);
}

IniFile IniFile::parse(std::string_view text, const std::string& fileName) {
    IniFile file;
    Section* current = nullptr;
    int lineNumber = 0;
    while (!text.empty()) {
        ++lineNumber;
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        // The CR must go before trimming: trim() leaves it in place, and a section line would then
        // not end in "]".
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        line = trim(line);
        if (line.empty() || line.front() == ';') {
            continue;
        }
        if (line.front() == '[') {
            // A lone "[" already fails here, so the size() - 2 below cannot wrap around.
            if (line.back() != ']') {
                throw ResourceError::damaged(fileName, lineNumber, "chybí „]“ na konci sekce");
            }
            const std::string_view name = trim(line.substr(1, line.size() - 2));
            if (name.empty()) {
                throw ResourceError::damaged(fileName, lineNumber, "sekce nemá název");
            }
            current = findBy(file.m_sections, &Section::name, name);
            if (!current) {
                // Adding a section may move the others to new storage and leave older pointers
                // dangling, so `current` is taken from the new element at once.
                current = &file.m_sections.emplace_back(Section{std::string(name), {}});
            }
            continue;
        }
        // Only the first "=" separates: "a=b=c" gives key "a" and value "b=c".
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) {
            throw ResourceError::damaged(fileName, lineNumber, "řádek není „klíč=hodnota“");
        }
        const std::string_view key = trim(line.substr(0, equals));
        if (key.empty()) {
            throw ResourceError::damaged(fileName, lineNumber, "chybí klíč před „=“");
        }
        if (!current) {
            throw ResourceError::damaged(fileName, lineNumber, "klíč stojí před první sekcí");
        }
        const std::string value(trim(line.substr(equals + 1)));
        if (Entry* existing = findBy(current->entries, &Entry::key, key)) {
            existing->value = value;
            existing->line = lineNumber;
        } else {
            current->entries.push_back(Entry{std::string(key), value, lineNumber});
        }
    }
    return file;
}

const IniFile::Section* IniFile::section(std::string_view name) const {
    return findBy(m_sections, &Section::name, name);
}

std::optional<std::string> IniFile::value(std::string_view sectionName,
                                          std::string_view key) const {
    const Section* s = section(sectionName);
    const Entry* e = s ? s->entry(key) : nullptr;
    // A key with an empty value gives an empty string, so callers can tell it from a missing key.
    return e ? std::optional<std::string>(e->value) : std::nullopt;
}

} // namespace tarvik
