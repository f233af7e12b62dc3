#include "interchange/KalmetSignals.h"

#include "ai/PlanText.h"
#include "interchange/DfmReader.h"
#include "interchange/Utf8Text.h"
#include "simulator/NumberText.h"

#include <algorithm>
#include <map>
#include <optional>

namespace tarvik::KalmetSignals {

namespace {

bool isLineBreak(char32_t c) {
    return c == U'\n' || c == U'\r' || c == 0x0B || c == 0x0C || c == 0x85 || c == 0x2028 ||
           c == 0x2029;
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::string line;
    for (const char32_t c : utf8Scalars(text)) {
        if (isLineBreak(c)) {
            if (!line.empty()) {
                out.push_back(std::move(line));
            }
            line.clear();
        } else {
            appendUtf8(line, c);
        }
    }
    if (!line.empty()) {
        out.push_back(std::move(line));
    }
    return out;
}

std::optional<double> decimalCommaNumber(std::string text) {
    std::replace(text.begin(), text.end(), ',', '.');
    return NumberText::parse(text);
}

} // namespace

std::vector<std::string> csvFields(std::string_view line, char separator) {
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '"') {
            // Two quotes inside quotes are one quote of the text, as the variable list writes it.
            if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
                fields.back().push_back('"');
                ++i;
            } else {
                quoted = !quoted;
            }
        } else if (c == separator && !quoted) {
            fields.emplace_back();
        } else {
            fields.back().push_back(c);
        }
    }
    return fields;
}

std::vector<KalmetSignal> parseCsv(std::span<const std::uint8_t> data) {
    const std::vector<std::string> all = lines(DfmReader::text(data));
    if (all.empty()) {
        throw KalmetSignalsError();
    }
    const char separator = all.front().find(';') != std::string::npos ? ';' : ',';
    std::map<std::string, std::size_t> columns;
    const std::vector<std::string> header = csvFields(all.front(), separator);
    for (std::size_t i = 0; i < header.size(); ++i) {
        columns.emplace(PlanText::asciiUpper(header[i]), i);
    }
    if (!columns.contains("ID") || !columns.contains("NAME")) {
        throw KalmetSignalsError();
    }
    std::vector<KalmetSignal> out;
    for (std::size_t l = 1; l < all.size(); ++l) {
        const std::vector<std::string> fields = csvFields(all[l], separator);
        const auto field = [&](const char* name) -> std::string {
            const auto found = columns.find(name);
            return found == columns.end() || found->second >= fields.size() ? std::string()
                                                                            : fields[found->second];
        };
        const auto id = PlanText::signedDecimal(field("ID"));
        if (!id) {
            continue;
        }
        out.push_back({*id, field("NAME"), field("POPIS"),
                       decimalCommaNumber(field("K")).value_or(1.0),
                       decimalCommaNumber(field("Q")).value_or(0.0),
                       PlanText::signedDecimal(field("RIGHTS")).value_or(0)});
    }
    return out;
}

} // namespace tarvik::KalmetSignals
