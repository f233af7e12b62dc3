#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tarvik {

/// One watch entry of the user: a named VM address read with a chosen width, shown as text.
struct LogoWatchItem {
    /// Width and meaning of the watched value.
    enum class Format { Bit, Byte, Word, Dword, Float };

    std::string id; ///< UUID text; a new random one for every entry created
    std::string name;
    int address = 0; ///< VM byte address
    int bit = 0;     ///< bit number for Bit; kept but unused by the other formats
    Format format = Format::Byte;

    /// A new entry with a new id.
    static LogoWatchItem make(std::string name, int address, int bit, Format format);

    static const std::vector<Format>& allFormats();
    /// "bit", "byte", "word", "dword", "float": the format's name in stored lists.
    static std::string rawValue(Format format);
    static std::optional<Format> formatNamed(const std::string& raw);
    static int byteCount(Format format);
    /// Czech title for the format picker.
    static std::string title(Format format);

    /// "VW12", "V5.3"
    std::string addressText() const;
    /// The value text of the bytes read at `address`; "–" when too few came.
    std::string valueText(std::span<const std::uint8_t> bytes) const;

    nlohmann::json toJson() const;
    /// None when a key is missing, of the wrong type, or the format is unknown.
    static std::optional<LogoWatchItem> fromJson(const nlohmann::json& json);
    /// The stored JSON array of entries; none when any entry fails to decode.
    static std::optional<std::vector<LogoWatchItem>> listFromJson(const nlohmann::json& json);

    bool operator==(const LogoWatchItem&) const = default;
};

} // namespace tarvik
