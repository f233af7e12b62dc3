/*
 * Writes a DfmObject tree as form text by appending to a single string. write() puts out the
 * header, the properties, the children by recursion and the closing "end"; the properties go
 * through writeValue(), which calls itself for list items and goes back to writeProperties() for
 * collection items. Values leave their last line open, and whatever follows starts with the line
 * break. Indentation is passed down as text, so no state outlives a call. Strings are escaped to
 * ASCII, while names and identifiers are copied as they stand.
 */
#include "interchange/DfmWriter.h"

#include "interchange/Utf8Text.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <vector>

namespace tarvik::DfmWriter {

namespace {

constexpr std::string_view lineEnd = "\r\n";
constexpr std::array<std::string_view, 4> placeFirst = {"Left", "Top", "Width", "Height"};
// Bytes per line of a binary value: 64 hexadecimal digits.
constexpr std::size_t bytesPerLine = 32;

// Declared ahead because writeProperties() and writeValue() call each other.
void writeValue(const DfmValue& value, const std::string& indent, std::string& out);

// Left, Top, Width, Height first, then the rest in the map's order, which for UTF-8 keys is the
// order of their scalars.
std::vector<const DfmProperties::value_type*> ordered(const DfmProperties& properties) {
    // The pointers refer to entries of the map, so they hold only while it exists and those
    // entries stay in it. Caption, Left and Top come out as Left, Top, Caption.
    std::vector<const DfmProperties::value_type*> out;
    out.reserve(properties.size());
    for (const std::string_view key : placeFirst) {
        const auto found = properties.find(std::string(key));
        if (found != properties.end()) {
            out.push_back(&*found);
        }
    }
    for (const auto& entry : properties) {
        bool first = false;
        for (const std::string_view key : placeFirst) {
            first = first || entry.first == key;
        }
        if (!first) {
            out.push_back(&entry);
        }
    }
    return out;
}

void writeProperties(const DfmProperties& properties, const std::string& indent, std::string& out) {
    for (const auto* entry : ordered(properties)) {
        // The break comes before each property, so the header or "item" line is closed here and
        // the last property is left open for the caller.
        out += lineEnd;
        out += indent;
        out += entry->first;
        out += " = ";
        writeValue(entry->second, indent, out);
    }
}

// Shortest text that reads back; "E" for the exponent, else 18 decimals. Infinities and NaN
// have no number text and are written as identifiers, so the tree still reads.
void writeDouble(double value, std::string& out) {
    if (std::isnan(value)) {
        out += "NAN";
        return;
    }
    if (std::isinf(value)) {
        out += value > 0 ? "INF" : "NEGINF";
        return;
    }
    std::array<char, 64> buffer;
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    std::string text(buffer.data(), result.ptr);
    // The exponent already marks the number as real for the reader, so no decimals are added:
    // 1e+100 becomes 1E+100.
    if (text.find('e') != std::string::npos) {
        for (char& c : text) {
            if (c == 'e') {
                c = 'E';
            }
        }
        out += text;
        return;
    }
    // to_chars gives "2" for 2.0, which would read back as an integer. With the dot and padding it
    // becomes 2 followed by 18 zero decimals; 1.5 gets 17 zeros after the 5.
    if (text.find('.') == std::string::npos) {
        text += ".0";
    }
    const std::size_t decimals = text.size() - text.find('.') - 1;
    if (decimals < 18) {
        text.append(18 - decimals, '0');
    }
    out += text;
}

void writeBinary(const DfmValue::Bytes& bytes, const std::string& indent, std::string& out) {
    static constexpr char digits[] = "0123456789ABCDEF";
    out += '{';
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // True for bytes 0, 32, 64 and so on, so 33 bytes take two lines and an empty value is
        // just "{}".
        if (i % bytesPerLine == 0) {
            out += lineEnd;
            out += indent;
            out += "  ";
        }
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 0x0F];
    }
    out += '}';
}

void writeValue(const DfmValue& value, const std::string& indent, std::string& out) {
    // kind() is the index of the variant's alternative, so the order of Kind must match that of
    // Payload; otherwise as() would return nullptr in these cases and be dereferenced.
    switch (value.kind()) {
    case DfmValue::Kind::integer:
        out += std::to_string(*value.as<std::int64_t>());
        break;
    case DfmValue::Kind::real:
        writeDouble(*value.as<double>(), out);
        break;
    case DfmValue::Kind::string:
        out += literal(*value.as<std::string>());
        break;
    case DfmValue::Kind::ident:
        out += value.as<DfmIdent>()->text;
        break;
    case DfmValue::Kind::set: {
        out += '[';
        const auto& members = value.as<DfmSet>()->members;
        for (std::size_t i = 0; i < members.size(); ++i) {
            out += i == 0 ? "" : ", ";
            out += members[i];
        }
        out += ']';
        break;
    }
    case DfmValue::Kind::list: {
        const std::string inner = indent + "  ";
        out += '(';
        for (const DfmValue& item : *value.as<DfmValue::List>()) {
            out += lineEnd;
            out += inner;
            writeValue(item, inner, out);
        }
        out += ')';
        break;
    }
    case DfmValue::Kind::collection: {
        // "item" and "end" stand two spaces in from the property that holds the collection, and
        // the item's own properties four.
        const std::string inner = indent + "    ";
        out += '<';
        for (const DfmProperties& item : *value.as<DfmValue::Collection>()) {
            out += lineEnd;
            out += indent;
            out += "  item";
            writeProperties(item, inner, out);
            out += lineEnd;
            out += indent;
            out += "  end";
        }
        out += '>';
        break;
    }
    case DfmValue::Kind::binary:
        writeBinary(*value.as<DfmValue::Bytes>(), indent, out);
        break;
    }
}

} // namespace

void write(const DfmObject& object, std::string_view keyword, std::string_view indent,
           std::string& into) {
    const std::string inner = std::string(indent) + "  ";
    into += indent;
    into += keyword;
    into += ' ';
    into += object.name;
    into += ": ";
    into += object.className;
    writeProperties(object.properties, inner, into);
    // Closes the line left open by the last property, or by the header when there are none.
    into += lineEnd;
    for (const auto& child : object.children) {
        // The caller's keyword applies to the root alone; nested objects are written as "object".
        write(*child, "object", inner, into);
    }
    into += indent;
    into += "end";
    into += lineEnd;
}

std::string write(const DfmObject& object, std::string_view keyword) {
    std::string out;
    write(object, keyword, "", out);
    return out;
}

std::string literal(std::string_view text) {
    // The loop would write nothing for an empty text, leaving the property without a value to
    // read.
    if (text.empty()) {
        return "''";
    }
    std::string out;
    bool open = false;
    // Printable ASCII goes into quoted runs with quotes doubled, and any other character becomes a
    // decimal code outside them: "Kč" gives 'K'#269. DfmReader joins such touching segments into
    // one string again.
    for (const char32_t c : utf8Scalars(text)) {
        if (c >= 0x20 && c <= 0x7E) {
            if (!open) {
                out += '\'';
                open = true;
            }
            out += static_cast<char>(c);
            if (c == '\'') {
                out += '\'';
            }
        } else {
            // The run must be closed before "#", which inside quotes would be read as plain text.
            if (open) {
                out += '\'';
                open = false;
            }
            out += '#';
            out += std::to_string(static_cast<std::uint32_t>(c));
        }
    }
    if (open) {
        out += '\'';
    }
    return out;
}

} // namespace tarvik::DfmWriter
