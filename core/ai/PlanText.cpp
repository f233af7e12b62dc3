/*
 * Trims, cuts, folds, parses and joins short pieces of UTF-8 text, with no state shared between
 * calls. The ASCII functions work byte by byte and leave letters such as Č alone, while the
 * functions built on ICU follow the Unicode rules. Both list formatters pass their items to
 * joined, so the separator is set in one place.
 */
#include "ai/PlanText.h"

#include <unicode/uchar.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <charconv>

namespace tarvik::PlanText {

// The result is a view into the caller's buffer, so that buffer must outlive it. A text of blanks
// alone is used up by the first loop and comes back empty.
std::string_view trimmedBlanks(std::string_view text) {
    const auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && isBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

std::string asciiLower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return lower;
}

std::string asciiUpper(std::string_view text) {
    std::string upper(text);
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return upper;
}

std::string firstCharacters(std::string_view text, std::size_t count) {
    std::size_t end = 0;
    for (std::size_t seen = 0; end < text.size() && seen < count; ++seen) {
        ++end;
        // Bytes of the form 10xxxxxx continue a character, so they are taken along with its first
        // byte and no character is cut in half. For "čaj", bytes C4 8D 61 6A, a count of 2 moves
        // end to 2 and then to 3.
        while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
            ++end;
        }
    }
    return std::string(text.substr(0, end));
}

std::string lowerCased(std::string_view text) {
    std::string out;
    icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())))
        .toLower(icu::Locale::getRoot())
        .toUTF8String(out);
    return out;
}

bool equalIgnoringCase(std::string_view a, std::string_view b) {
    const icu::UnicodeString left = icu::UnicodeString::fromUTF8(
        icu::StringPiece(a.data(), static_cast<std::int32_t>(a.size())));
    const icu::UnicodeString right = icu::UnicodeString::fromUTF8(
        icu::StringPiece(b.data(), static_cast<std::int32_t>(b.size())));
    return left.caseCompare(right, U_FOLD_CASE_DEFAULT) == 0;
}

std::optional<std::int64_t> signedDecimal(std::string_view text) {
    // std::from_chars accepts a minus but no plus, so the plus is removed here. The check for a
    // minus behind it keeps "+-5" from being read as -5.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') {
            return std::nullopt;
        }
    }
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Trailing characters and overflow are refused too: "12a" stops before the end, and a number
    // too large for 64 bits sets error.
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

std::string joined(const std::vector<std::string>& items) {
    std::string text;
    for (const std::string& item : items) {
        if (!text.empty()) {
            text += ", ";
        }
        text += item;
    }
    return text;
}

std::string quotedList(const std::vector<std::string>& items) {
    std::vector<std::string> quoted;
    for (const std::string& item : items) {
        std::string text = "\"";
        for (const char c : item) {
            if (c == '"' || c == '\\') {
                text += '\\';
            }
            text += c;
        }
        // The quotation marks make even an empty item non-empty, so joined puts a separator
        // between every pair.
        quoted.push_back(text + "\"");
    }
    return "[" + joined(quoted) + "]";
}

std::string pinList(const std::vector<ResolvedPin>& pins) {
    std::vector<std::string> labels;
    for (const ResolvedPin& pin : pins) {
        labels.push_back(pin.label);
    }
    return labels.empty() ? std::string("žádné") : joined(labels);
}

} // namespace tarvik::PlanText
