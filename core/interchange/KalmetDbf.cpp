/*
 * Writes variable rows as a dBASE table and reads signals back out of one, both in memory. Writing
 * is driven by one column table, from which the header, descriptors and records are laid out, with
 * cells supplying the values in the same order. Reading takes names, types and lengths from the
 * descriptors in the data instead, so other columns or another order are accepted as long as there
 * is an ID. The sortable number bytes made by putCell are undone by readCell. A layout that does
 * not fit the data throws KalmetSignalsError, while a record without a usable ID is left out.
 */
#include "interchange/KalmetSignals.h"

#include "ai/PlanText.h"
#include "catalog/Cp1250.h"
#include "interchange/DfmReader.h"
#include "interchange/Utf8Text.h"
#include "simulator/NumberText.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <array>
#include <bit>
#include <cmath>
#include <ctime>
#include <map>
#include <optional>
#include <variant>

namespace tarvik::KalmetSignals {

namespace {

enum class Column { text, integer, real };

struct ColumnDef {
    std::string_view name;
    Column kind;
    // Bytes the cell takes in a record; the descriptor stores it in a single byte, so 255 is the
    // limit.
    std::uint8_t length;
};

// The order here is the order on disk and must match the values returned by cells, which are
// paired with it by position alone.
constexpr std::array<ColumnDef, 20> columns = {{
    {"ID", Column::integer, 4},       {"OWNER", Column::integer, 4},
    {"DRIVER", Column::integer, 4},   {"TYP", Column::integer, 4},
    {"INDEX", Column::integer, 4},    {"ROWINDEX", Column::integer, 4},
    {"COLINDEX", Column::integer, 4}, {"NAME", Column::text, 40},
    {"POPIS", Column::text, 100},     {"DATA", Column::real, 8},
    {"K", Column::real, 8},           {"Q", Column::real, 8},
    {"RIGHTS", Column::integer, 4},   {"UMISTENI", Column::text, 16},
    {"SVORKA", Column::text, 16},     {"INFO1", Column::text, 16},
    {"INFO2", Column::text, 16},      {"INFO3", Column::text, 16},
    {"K_ADR", Column::integer, 4},    {"Q_ADR", Column::integer, 4},
}};

// 32 bytes of fixed header, 32 for each column and the closing 0x0D: 32 + 20 * 32 + 1 = 673.
constexpr std::size_t headerLength = 32 + columns.size() * 32 + 1;

constexpr std::size_t recordLength() {
    // Starts at 1 for the deletion flag in front of the cells; the columns add 284, which makes
    // 285.
    std::size_t length = 1;
    for (const ColumnDef& column : columns) {
        length += column.length;
    }
    return length;
}

using Cell = std::variant<std::monostate, std::int64_t, double, std::string>;

// Lowest byte first, as the header counts and lengths are stored: 285 (0x011D) in two bytes
// becomes 1D 01.
void putLittle(std::vector<std::uint8_t>& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}

void putBig(std::vector<std::uint8_t>& out, std::uint64_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) {
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}

// Integers big-endian with the top bit flipped, doubles with the sign flipped or all bits
// inverted: both sort as unsigned bytes in the order of their values.
void putCell(std::vector<std::uint8_t>& out, const ColumnDef& column, const Cell& cell) {
    // An empty real is eight zero bytes, which readCell inverts to all ones, a NaN, and so reads
    // as empty again; an empty text is blanks.
    if (std::holds_alternative<std::monostate>(cell)) {
        out.insert(out.end(), column.length, column.kind == Column::text ? 0x20 : 0x00);
        return;
    }
    switch (column.kind) {
    case Column::integer:
        // 20 becomes 80 00 00 14 and -1 becomes 7F FF FF FF, so negative numbers sort below
        // positive ones.
        putBig(out, (static_cast<std::uint32_t>(std::get<std::int64_t>(cell)) ^ 0x80000000u), 4);
        return;
    case Column::real: {
        const auto bits = std::bit_cast<std::uint64_t>(std::get<double>(cell));
        const std::uint64_t sign = std::uint64_t{1} << 63;
        // Negative doubles are inverted whole because a larger magnitude must sort lower: 1.0
        // starts with BF F0, -1.0 with 40 0F.
        putBig(out, (bits & sign) != 0 ? ~bits : bits | sign, 8);
        return;
    }
    case Column::text: {
        const std::string& text = std::get<std::string>(cell);
        std::string bytes = utf8ToCp1250(text);
        // When the conversion gives nothing, the UTF-8 bytes themselves are written rather than a
        // blank cell.
        if (bytes.empty()) {
            bytes = text;
        }
        // The cut comes after the conversion because the column length counts stored bytes, not
        // UTF-8 ones; the rest is filled with blanks to keep the record length fixed.
        bytes.resize(std::min<std::size_t>(bytes.size(), column.length));
        out.insert(out.end(), bytes.begin(), bytes.end());
        out.insert(out.end(), column.length - bytes.size(), 0x20);
        return;
    }
    }
}

// One value for each entry of columns, by position. Each must hold the type its column kind asks
// for or be monostate, since putCell takes it out with std::get, which throws on another type. A k
// that does not parse becomes 1.0, and a negative pin leaves SVORKA blank.
std::array<Cell, columns.size()> cells(const VariableRow& row) {
    return {row.id,
            row.owner,
            std::int64_t{20},
            row.typ,
            row.index,
            row.rowIndex,
            std::int64_t{0},
            row.name,
            row.description,
            std::monostate{},
            NumberText::parse(row.k).value_or(1.0),
            0.0,
            std::int64_t{2},
            std::to_string(row.module),
            row.pin < 0 ? std::string() : std::to_string(row.pin),
            row.info1,
            std::monostate{},
            std::monostate{},
            std::monostate{},
            std::monostate{}};
}

// ---- Reading ----

struct Field {
    std::string name;
    std::uint8_t type = 0;
    // Counted from the start of the record, so the first field is at 1, after the deletion flag.
    std::size_t offset = 0;
    std::size_t length = 0;
};

// No bounds are checked here or in readBig; the caller must know that all the bytes lie within the
// data.
std::uint64_t readLittle(std::span<const std::uint8_t> data, std::size_t at, int bytes) {
    std::uint64_t value = 0;
    for (int i = bytes - 1; i >= 0; --i) {
        value = (value << 8) | data[at + static_cast<std::size_t>(i)];
    }
    return value;
}

std::uint64_t readBig(std::span<const std::uint8_t> data, std::size_t at, int bytes) {
    std::uint64_t value = 0;
    for (int i = 0; i < bytes; ++i) {
        value = (value << 8) | data[at + static_cast<std::size_t>(i)];
    }
    return value;
}

bool isTrimmed(UChar32 c) {
    return c == 0 || c == '\t' || u_charType(c) == U_SPACE_SEPARATOR;
}

// Blanks, tabs, the other space separators and zero characters off both ends; line breaks stay.
std::string trimmed(const std::string& text) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    std::int32_t begin = 0;
    while (begin < length) {
        std::int32_t next = begin;
        UChar32 c = 0;
        U8_NEXT(bytes, next, length, c);
        if (!isTrimmed(c)) {
            break;
        }
        begin = next;
    }
    std::int32_t end = length;
    // Stops at begin, so a text of nothing but blanks ends up empty and the two passes cannot
    // cross.
    while (end > begin) {
        std::int32_t previous = end;
        UChar32 c = 0;
        U8_PREV(bytes, begin, previous, c);
        if (!isTrimmed(c)) {
            break;
        }
        end = previous;
    }
    return text.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin));
}

std::optional<double> finite(double value) {
    return std::isnan(value) ? std::nullopt : std::optional<double>(value);
}

// The field must lie within the record, which parseDbf makes sure of before the first call. Types
// without a binary form here, such as character and numeric columns, come back as trimmed text and
// are parsed later by integerOf or doubleOf.
Cell readCell(std::span<const std::uint8_t> record, const Field& field) {
    const std::size_t at = field.offset;
    if (field.type == 'I' && field.length == 4) {
        // Takes off the flipped top bit in 64 bits, so that nothing wraps: 0x80000014 gives 20,
        // 0x7FFFFFFF gives -1.
        return static_cast<std::int64_t>(readBig(record, at, 4)) - (std::int64_t{1} << 31);
    }
    if (field.type == 'B' || field.type == 'O') {
        if (field.length != 8) {
            return std::monostate{};
        }
        std::uint64_t bits = 0;
        if (field.type == 'B') {
            bits = readLittle(record, at, 8);
        } else {
            bits = readBig(record, at, 8);
            const std::uint64_t top = std::uint64_t{1} << 63;
            // A set top bit marks a value that was not negative and only loses that bit; otherwise
            // all bits were inverted and are inverted back.
            bits = (bits & top) != 0 ? bits & ~top : ~bits;
        }
        if (const auto value = finite(std::bit_cast<double>(bits))) {
            return *value;
        }
        return std::monostate{};
    }
    return trimmed(DfmReader::text(record.subspan(at, field.length)));
}

// A null cell stands for a column the table does not have. A double is not rounded to an integer
// but gives nothing.
std::optional<std::int64_t> integerOf(const Cell* cell) {
    if (!cell) {
        return std::nullopt;
    }
    if (const auto* value = std::get_if<std::int64_t>(cell)) {
        return *value;
    }
    if (const auto* text = std::get_if<std::string>(cell)) {
        return PlanText::signedDecimal(*text);
    }
    return std::nullopt;
}

std::optional<double> doubleOf(const Cell* cell) {
    if (!cell) {
        return std::nullopt;
    }
    if (const auto* value = std::get_if<double>(cell)) {
        return *value;
    }
    if (const auto* text = std::get_if<std::string>(cell)) {
        return NumberText::parse(*text);
    }
    return std::nullopt;
}

std::string textOf(const Cell* cell) {
    const auto* text = cell ? std::get_if<std::string>(cell) : nullptr;
    return text ? *text : std::string();
}

} // namespace

std::vector<std::uint8_t> dbfData(const std::vector<VariableRow>& rows,
                                  std::chrono::system_clock::time_point date) {
    // The header carries the calendar day in the local time zone; if the conversion fails, the
    // first of January 2026 stands in.
    const std::time_t seconds = std::chrono::system_clock::to_time_t(date);
    std::tm local{};
    int year = 2026;
    int month = 1;
    int day = 1;
    if (localtime_r(&seconds, &local)) {
        year = local.tm_year + 1900;
        month = local.tm_mon + 1;
        day = local.tm_mday;
    }
    std::vector<std::uint8_t> out;
    out.reserve(headerLength + rows.size() * recordLength() + 1);
    out.push_back(0x03);
    out.push_back(static_cast<std::uint8_t>(year - 1900));
    out.push_back(static_cast<std::uint8_t>(month));
    out.push_back(static_cast<std::uint8_t>(day));
    putLittle(out, rows.size(), 4);
    putLittle(out, headerLength, 2);
    putLittle(out, recordLength(), 2);
    // Together with the next two lines this fills the fixed header from byte 12 up to its 32
    // bytes.
    out.insert(out.end(), 17, 0);
    out.push_back(0x1F);
    out.insert(out.end(), 2, 0);
    for (const ColumnDef& column : columns) {
        const std::size_t start = out.size();
        out.insert(out.end(), column.name.begin(), column.name.end());
        // Pads the name with zeros to 11 bytes, so the type letter falls on byte 11 and the length
        // on byte 16 of the descriptor, where parseDbf looks for them.
        out.resize(start + 11, 0);
        out.push_back(column.kind == Column::text      ? 'C'
                      : column.kind == Column::integer ? 'I'
                                                       : 'O');
        out.insert(out.end(), 4, 0);
        out.push_back(column.length);
        out.insert(out.end(), 15, 0);
    }
    out.push_back(0x0D);
    for (const VariableRow& row : rows) {
        // A blank flag marks a live record; parseDbf skips those flagged with an asterisk.
        out.push_back(0x20);
        const auto values = cells(row);
        for (std::size_t i = 0; i < columns.size(); ++i) {
            putCell(out, columns[i], values[i]);
        }
    }
    out.push_back(0x1A);
    return out;
}

std::vector<KalmetSignal> parseDbf(std::span<const std::uint8_t> data) {
    if (data.size() <= 32) {
        throw KalmetSignalsError();
    }
    const std::uint64_t count = readLittle(data, 4, 4);
    const std::size_t declaredHeader = readLittle(data, 8, 2);
    const std::size_t declaredRecord = readLittle(data, 10, 2);
    std::vector<Field> fields;
    std::size_t offset = 1;
    // Descriptors run until the 0x0D byte, or until fewer than 32 bytes are left when that byte is
    // absent.
    for (std::size_t at = 32; at + 32 <= data.size() && data[at] != 0x0D; at += 32) {
        Field field;
        std::string name;
        for (std::size_t i = 0; i < 11 && data[at + i] != 0; ++i) {
            name.push_back(static_cast<char>(data[at + i]));
        }
        // Upper case makes the lookups below independent of how the table spells its column names.
        field.name = PlanText::asciiUpper(utf8WithReplacement(name));
        field.type = data[at + 11];
        field.length = data[at + 16];
        field.offset = offset;
        offset += field.length;
        fields.push_back(std::move(field));
    }
    std::map<std::string, std::size_t> byName;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        // Of columns with the same name the first one counts, because emplace leaves an existing
        // entry alone.
        byName.emplace(fields[i].name, i);
    }
    // The count is checked against the data before anything is read or reserved.
    if (!byName.contains("ID") || declaredRecord == 0 || declaredRecord < offset ||
        data.size() < declaredHeader || (data.size() - declaredHeader) / declaredRecord < count) {
        throw KalmetSignalsError();
    }
    std::vector<KalmetSignal> out;
    std::vector<Cell> values(fields.size());
    // Points into values, which is refilled for each record, so the result holds for the current
    // record only.
    const auto cell = [&](const char* name) -> const Cell* {
        const auto found = byName.find(name);
        return found == byName.end() ? nullptr : &values[found->second];
    };
    for (std::uint64_t r = 0; r < count; ++r) {
        const auto record = data.subspan(declaredHeader + r * declaredRecord, declaredRecord);
        if (record[0] == '*') {
            continue;
        }
        for (std::size_t i = 0; i < fields.size(); ++i) {
            values[i] = readCell(record, fields[i]);
        }
        const auto id = integerOf(cell("ID"));
        if (!id) {
            continue;
        }
        out.push_back({*id, textOf(cell("NAME")), textOf(cell("POPIS")),
                       doubleOf(cell("K")).value_or(1.0), doubleOf(cell("Q")).value_or(0.0),
                       integerOf(cell("RIGHTS")).value_or(0)});
    }
    return out;
}

} // namespace tarvik::KalmetSignals
