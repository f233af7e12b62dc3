/*
 * Reads block settings out of project XML nodes and turns their texts into numbers, ranges and
 * bytes. Missing or unreadable settings mostly fall back to a default or are skipped instead of
 * raising an error. valueRanges does the most work: it splits a list text, parses each piece and
 * keeps the ranges sorted and merged as it goes.
 */
#include "compiler/BlockAttributes.h"

#include "project/XmlNode.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <string>

namespace tarvik::BlockAttributes {

namespace {

std::string_view trimmed(std::string_view text) {
    // std::isspace is undefined for negative values, which a plain char can have for non-ASCII
    // bytes, hence the cast.
    const auto isSpace = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!text.empty() && isSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isSpace(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// Empty pieces are kept, so "1,,2" gives three parts and a text without the separator gives itself
// as the only part. Callers can therefore rely on parts[0]. The separator must not be empty, or
// the search would not advance.
std::vector<std::string_view> split(std::string_view text, std::string_view separator) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos) {
            return parts;
        }
        start = end + separator.size();
    }
}

} // namespace

int bufferLength(const QvnModule& module) {
    // Beyond a 16-bit count no board could hold the buffer; the cap keeps the output list finite.
    const auto atLeastTwo = [](std::int64_t n) {
        // Values below 2 give 1, so 0 and -5 both become 1, while 12 stays 12 and 100000 becomes
        // 65535.
        return n < 2 ? 1 : static_cast<int>(std::min<std::int64_t>(n, 0xFFFF));
    };
    const std::vector<QvnPin> params = module.paramPins();
    if (module.optionFlag("PINS_VISIBLE") && !params.empty()) {
        // The first parameter pin counts only while the pins are visible; if its value is not a
        // number, the BUFFER_LENGTH attribute below decides.
        if (auto n = parseDecimal(params.front().value().value_or(""))) {
            return atLeastTwo(*n);
        }
    }
    return atLeastTwo(module.node->intAttribute("BUFFER_LENGTH").value_or(12));
}

std::optional<std::int64_t> demuxOutputCount(const QvnModule& module, std::string_view type) {
    if (type != "IDemux" && type != "LDemux" && type != "FDemux") {
        return std::nullopt;
    }
    // For these block types the number of outputs is stored under INPUT_COUNT, with 4 when it is
    // absent.
    return module.node->intAttribute("INPUT_COUNT").value_or(4);
}

// Gives pairs of first value and count, not first and last: "1..3,7" becomes {1, 3} and {7, 1}.
std::vector<std::pair<std::int16_t, std::int16_t>> valueRanges(const QvnModule& module) {
    std::string text;
    const XmlNodePtr valueChild = module.node->child("VALUE");
    // The text of a VALUE child element goes before the attribute of the same name.
    if (valueChild && valueChild->text) {
        text = *valueChild->text;
    } else {
        text = module.node->attribute("VALUE").value_or("");
    }
    // Kept wide while merging; held in 16 bits only at the end.
    std::vector<std::pair<std::int64_t, std::int64_t>> ranges;
    for (std::string_view piece : split(text, ",")) {
        if (piece.empty()) {
            continue;
        }
        std::vector<std::string_view> parts = split(piece, "..");
        // Further parts are ignored, so "1..5..9" is read as 1..5.
        if (parts.size() > 2) {
            parts.resize(2);
        }
        const std::optional<std::int64_t> start = parseDecimal(trimmed(parts[0]));
        if (!start) {
            continue;
        }
        std::int64_t count = 1;
        if (parts.size() == 2) {
            // An unreadable end makes a single value. A reversed range such as "9..3" keeps only
            // its start, because the count is at least 1.
            const std::int64_t end = parseDecimal(trimmed(parts[1])).value_or(*start);
            count = std::max<std::int64_t>(end - *start + 1, 1);
        }
        // Inserting by start keeps the list sorted, which the merging below needs, as it compares
        // neighbours only.
        auto at = std::upper_bound(ranges.begin(), ranges.end(), *start,
                                   [](std::int64_t s, const auto& r) { return s < r.first; });
        ranges.insert(at, {*start, count});
        for (std::size_t i = 0; i + 1 < ranges.size();) {
            const std::int64_t end = ranges[i].first + ranges[i].second;
            // end is one past the last value, so touching ranges merge as well: 1..3 is {1, 3}
            // with end 4 and joins 4..6 into {1, 6}.
            if (end >= ranges[i + 1].first) {
                const std::int64_t nextEnd = ranges[i + 1].first + ranges[i + 1].second;
                ranges[i].second = std::max(end, nextEnd) - ranges[i].first;
                // i stays in place after a merge, since the grown range may also reach the next
                // one.
                ranges.erase(ranges.begin() + static_cast<std::ptrdiff_t>(i) + 1);
            } else {
                ++i;
            }
        }
    }
    std::vector<std::pair<std::int16_t, std::int16_t>> result;
    for (const auto& [start, count] : ranges) {
        result.emplace_back(static_cast<std::int16_t>(start), static_cast<std::int16_t>(count));
    }
    return result;
}

std::vector<std::uint8_t> hexBytes(std::string_view text) {
    std::vector<std::uint8_t> bytes;
    // Each two characters make one byte, "0A1F" giving 10 and 31. The bound keeps the pair inside
    // the text, so a single last character is left out.
    for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
        unsigned value = 0;
        std::from_chars(text.data() + i, text.data() + i + 2, value, 16);
        bytes.push_back(static_cast<std::uint8_t>(value));
    }
    return bytes;
}

std::optional<double> parseDecimalValue(std::string_view text) {
    std::string normalized(text);
    // std::from_chars knows only the point as decimal separator, so "3,14" is read as 3.14.
    std::replace(normalized.begin(), normalized.end(), ',', '.');
    std::string_view digits = normalized;
    // std::from_chars does not accept a leading plus sign.
    if (digits.starts_with('+')) {
        digits.remove_prefix(1);
    }
    double value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The whole text must be used up: "1,5 V" stops at the space and gives nothing rather than
    // 1.5.
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) {
        return std::nullopt;
    }
    return value;
}

} // namespace tarvik::BlockAttributes
