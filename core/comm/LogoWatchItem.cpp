/*
 * Turns a user's watch entry into the address and value texts shown for it, and into JSON and
 * back. The entry's format steers the work: it sets how many bytes a value needs, how valueText
 * decodes them, and which prefix addressText writes. The value bytes are read big-endian. Storing
 * goes through the name from rawValue, which formatNamed looks up again on loading, so those names
 * must stay as they are for stored lists to remain readable.
 */
#include "comm/LogoWatchItem.h"

#include "Uuid.h"

#include <nlohmann/json.hpp>

#include <bit>
#include <charconv>
#include <cmath>

namespace tarvik {

namespace {

// The shortest text that reads back to the same float: plain decimals for everyday
// magnitudes, an exponent for very large and very small ones.
std::string floatText(float value) {
    if (std::isnan(value)) {
        return "nan";
    }
    if (std::isinf(value)) {
        return value < 0 ? "-inf" : "inf";
    }
    char text[64];
    const float magnitude = std::fabs(value);
    // Zero lies below the lower limit and needs its own test. The upper limit is 2^24, beyond
    // which a float no longer holds every whole number. So 0.5 stays plain, while 0.00005 becomes
    // "5e-05".
    const bool plain = magnitude == 0.0f || (magnitude >= 1e-4f && magnitude < 16777216.0f);
    // Without a precision, to_chars picks the shortest digits that round-trip. It writes no
    // terminating zero, so the string is built from the returned end pointer.
    const auto end = std::to_chars(text, text + sizeof text, value,
                                   plain ? std::chars_format::fixed : std::chars_format::scientific)
                         .ptr;
    std::string result(text, end);
    // A whole number comes out without a point; 5 becomes "5.0", which sets it apart from the
    // integer formats.
    if (plain && result.find('.') == std::string::npos) {
        result += ".0";
    }
    return result;
}

// Needs at least four bytes; valueText checks this through byteCount before calling.
std::uint32_t bigEndian32(std::span<const std::uint8_t> bytes) {
    return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
           (std::uint32_t{bytes[2]} << 8) | bytes[3];
}

} // namespace

// Two entries made from the same arguments differ in their id, so they do not compare equal.
LogoWatchItem LogoWatchItem::make(std::string name, int address, int bit, Format format) {
    return {newUuidText(), std::move(name), address, bit, format};
}

// formatNamed searches this list, so a format left out here would still be written by toJson but
// refused on loading.
const std::vector<LogoWatchItem::Format>& LogoWatchItem::allFormats() {
    static const std::vector<Format> formats{Format::Bit, Format::Byte, Format::Word, Format::Dword,
                                             Format::Float};
    return formats;
}

std::string LogoWatchItem::rawValue(Format format) {
    switch (format) {
    case Format::Bit:
        return "bit";
    case Format::Byte:
        return "byte";
    case Format::Word:
        return "word";
    case Format::Dword:
        return "dword";
    case Format::Float:
        return "float";
    }
    return {};
}

std::optional<LogoWatchItem::Format> LogoWatchItem::formatNamed(const std::string& raw) {
    for (const Format format : allFormats()) {
        if (rawValue(format) == raw) {
            return format;
        }
    }
    return std::nullopt;
}

int LogoWatchItem::byteCount(Format format) {
    switch (format) {
    case Format::Bit:
    case Format::Byte:
        return 1;
    case Format::Word:
        return 2;
    case Format::Dword:
    case Format::Float:
        return 4;
    }
    return 1;
}

std::string LogoWatchItem::title(Format format) {
    switch (format) {
    case Format::Bit:
        return "Bit (V x.y)";
    case Format::Byte:
        return "Bajt (VB)";
    case Format::Word:
        return "Slovo se znaménkem (VW)";
    case Format::Dword:
        return "Dvojslovo se znaménkem (VD)";
    case Format::Float:
        return "Reálné číslo (VD, float)";
    }
    return {};
}

std::string LogoWatchItem::addressText() const {
    const std::string at = std::to_string(address);
    switch (format) {
    case Format::Bit:
        return "V" + at + "." + std::to_string(bit);
    case Format::Byte:
        return "VB" + at;
    case Format::Word:
        return "VW" + at;
    case Format::Dword:
    case Format::Float:
        return "VD" + at;
    }
    return at;
}

std::string LogoWatchItem::valueText(std::span<const std::uint8_t> bytes) const {
    // Surplus bytes are accepted; only the leading ones are decoded.
    if (bytes.size() < static_cast<std::size_t>(byteCount(format))) {
        return "–";
    }
    switch (format) {
    case Format::Bit:
        // The double remainder keeps the shift within 0 to 7 even for a negative number: bit 10
        // tests bit 2, and bit -1 tests bit 7.
        return ((bytes[0] >> (((bit % 8) + 8) % 8)) & 1) != 0 ? "1" : "0";
    case Format::Byte:
        return std::to_string(bytes[0]);
    case Format::Word:
        // The cast brings in the sign: FF FE is 65534 as an int and becomes -2.
        return std::to_string(static_cast<std::int16_t>((bytes[0] << 8) | bytes[1]));
    case Format::Dword:
        return std::to_string(static_cast<std::int32_t>(bigEndian32(bytes)));
    case Format::Float:
        // bit_cast keeps the 32 bits and reads them as a float, so 41 20 00 00 gives "10.0".
        return floatText(std::bit_cast<float>(bigEndian32(bytes)));
    }
    return {};
}

nlohmann::json LogoWatchItem::toJson() const {
    return {{"id", id},
            {"name", name},
            {"address", address},
            {"bit", bit},
            {"format", rawValue(format)}};
}

std::optional<LogoWatchItem> LogoWatchItem::fromJson(const nlohmann::json& json) {
    try {
        // at() throws for a missing key and get() for a wrong type, both caught below. An unknown
        // format name throws nothing, hence the separate test.
        const std::optional<Format> decoded = formatNamed(json.at("format").get<std::string>());
        if (!decoded) {
            return std::nullopt;
        }
        return LogoWatchItem{json.at("id").get<std::string>(), json.at("name").get<std::string>(),
                             json.at("address").get<int>(), json.at("bit").get<int>(), *decoded};
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

std::optional<std::vector<LogoWatchItem>> LogoWatchItem::listFromJson(const nlohmann::json& json) {
    // An empty array passes and gives an empty list, which callers can tell from the failure
    // result.
    if (!json.is_array()) {
        return std::nullopt;
    }
    std::vector<LogoWatchItem> items;
    for (const nlohmann::json& entry : json) {
        std::optional<LogoWatchItem> item = fromJson(entry);
        if (!item) {
            return std::nullopt;
        }
        items.push_back(std::move(*item));
    }
    return items;
}

} // namespace tarvik
