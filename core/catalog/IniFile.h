#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik {

/// An INI text read into `[section]` blocks of `key=value` entries.
///
/// Lines end in LF or CR LF; blanks around names, keys and values are trimmed; empty lines and
/// lines starting with ";" are comments. Names and keys are case-sensitive. A section named again
/// later merges into its first occurrence, which keeps its place in the order; a key given again in
/// the same section replaces the earlier value (the entry keeps its first place and takes the later
/// line number). Anything else - a key before the first section, a line without "=", an empty
/// section name or key - is a damaged file.
class IniFile {
public:
    /// One `key=value` line.
    struct Entry {
        std::string key;
        std::string value;
        int line = 0; ///< 1-based line of the value in force
    };
    /// One section with its entries in first-occurrence order.
    struct Section {
        std::string name;
        std::vector<Entry> entries;

        const Entry* entry(std::string_view key) const;
    };

    /// Reads UTF-8 text; throws ResourceError naming the file and the first bad line.
    static IniFile parse(std::string_view text, const std::string& fileName);

    /// Sections in the order in which each first occurs.
    const std::vector<Section>& sections() const { return m_sections; }
    /// The section with exactly that name, else nullptr.
    const Section* section(std::string_view name) const;
    /// The value of a key in a section, else none.
    std::optional<std::string> value(std::string_view section, std::string_view key) const;

    /// The text without blanks (spaces, tabs) at either end.
    static std::string_view trim(std::string_view text);
    /// A list value cut at every separator, each entry trimmed; empty entries stay.
    static std::vector<std::string> split(std::string_view text, char separator);

private:
    std::vector<Section> m_sections;
};

} // namespace tarvik
