#include "interchange/KalmetSignals.h"

#include "ai/PlanText.h"
#include "interchange/DfmReader.h"
#include "simulator/NumberText.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

namespace tarvik::KalmetSignals {

namespace {

// The length of the line break at `at` of UTF-8 text, 0 when none stands there: CR, LF, VT,
// FF, NEL, LS and PS each end a line.
std::size_t lineBreakAt(std::string_view text, std::size_t at) {
    const auto byte = [text](std::size_t i) -> unsigned char {
        return i < text.size() ? static_cast<unsigned char>(text[i]) : 0;
    };
    const unsigned char c = byte(at);
    if (c == '\n' || c == '\r' || c == 0x0B || c == 0x0C) {
        return 1;
    }
    if (c == 0xC2 && byte(at + 1) == 0x85) {
        return 2;
    }
    if (c == 0xE2 && byte(at + 1) == 0x80 && (byte(at + 2) == 0xA8 || byte(at + 2) == 0xA9)) {
        return 3;
    }
    return 0;
}

// Calls `each` with every line of the UTF-8 text that is not empty, in order; the lines are
// views of the text, never copies of it.
template <typename Each> void forEachLine(std::string_view text, Each each) {
    std::size_t start = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        if (const std::size_t length = lineBreakAt(text, at)) {
            if (at > start) {
                each(text.substr(start, at - start));
            }
            at += length;
            start = at;
        } else {
            ++at;
        }
    }
    if (start < text.size()) {
        each(text.substr(start));
    }
}

// Calls `each` with the index and the text of every field of one line, one field at a time.
template <typename Each> void forEachField(std::string_view line, char separator, Each each) {
    std::string field;
    std::size_t index = 0;
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '"') {
            // Two quotes inside quotes are one quote of the text, as the variable list writes it.
            if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
                field.push_back('"');
                ++i;
            } else {
                quoted = !quoted;
            }
        } else if (c == separator && !quoted) {
            each(index++, std::move(field));
            field.clear();
        } else {
            field.push_back(c);
        }
    }
    each(index, std::move(field));
}

// The columns the table is read by, and where each stands among them.
constexpr std::array<std::string_view, 6> columnNames = {"ID", "NAME", "POPIS", "K", "Q", "RIGHTS"};
constexpr std::size_t idColumn = 0;
constexpr std::size_t nameColumn = 1;
constexpr std::size_t popisColumn = 2;
constexpr std::size_t kColumn = 3;
constexpr std::size_t qColumn = 4;
constexpr std::size_t rightsColumn = 5;

std::optional<double> decimalCommaNumber(std::string text) {
    std::replace(text.begin(), text.end(), ',', '.');
    return NumberText::parse(text);
}

} // namespace

std::vector<std::string> csvFields(std::string_view line, char separator) {
    std::vector<std::string> fields;
    forEachField(line, separator,
                 [&fields](std::size_t, std::string field) { fields.push_back(std::move(field)); });
    return fields;
}

// Only the fields of the named columns are kept, so that neither a line of countless fields nor
// a table of countless lines grows in memory beyond the bound on its signals.
std::vector<KalmetSignal> parseCsv(std::span<const std::uint8_t> data, std::size_t limit) {
    const std::string text = DfmReader::text(data);
    bool header = true;
    char separator = ';';
    // The index of the first column of each name.
    std::array<std::optional<std::size_t>, columnNames.size()> columns;
    std::vector<KalmetSignal> out;
    forEachLine(text, [&](std::string_view line) {
        if (header) {
            header = false;
            separator = line.find(';') != std::string_view::npos ? ';' : ',';
            forEachField(line, separator, [&columns](std::size_t index, const std::string& field) {
                const std::string upper = PlanText::asciiUpper(field);
                for (std::size_t c = 0; c < columnNames.size(); ++c) {
                    if (!columns[c] && upper == columnNames[c]) {
                        columns[c] = index;
                    }
                }
            });
            if (!columns[idColumn] || !columns[nameColumn]) {
                throw KalmetSignalsError();
            }
            return;
        }
        std::array<std::string, columnNames.size()> fields;
        forEachField(line, separator, [&](std::size_t index, std::string field) {
            for (std::size_t c = 0; c < columnNames.size(); ++c) {
                if (columns[c] == index) {
                    fields[c] = std::move(field);
                    return;
                }
            }
        });
        const auto signalID = PlanText::signedDecimal(fields[idColumn]);
        if (!signalID) {
            return;
        }
        if (out.size() == limit) {
            throw KalmetSignalsError();
        }
        out.push_back({*signalID, std::move(fields[nameColumn]), std::move(fields[popisColumn]),
                       decimalCommaNumber(fields[kColumn]).value_or(1.0),
                       decimalCommaNumber(fields[qColumn]).value_or(0.0),
                       PlanText::signedDecimal(fields[rightsColumn]).value_or(0)});
    });
    if (header) {
        throw KalmetSignalsError();
    }
    return out;
}

} // namespace tarvik::KalmetSignals
