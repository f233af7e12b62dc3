/*
 * Converts holes, pin sources, components and cables to JSON and back. The record readers are
 * built from small checked accessors (required, optional, integer, text and the like), each of
 * which throws on a wrong shape, so a record is returned complete or not at all. Writers and
 * readers share the case name tables and must agree on the keys. Writing can fail too, when a real
 * number is not finite.
 */
#include "breadboard/BreadboardJson.h"

#include <cctype>
#include <cmath>
#include <limits>

namespace tarvik::BreadboardJson {

using nlohmann::json;

namespace {

[[noreturn]] void fail(const std::string& why) {
    throw BreadboardFormatError("Zapojení nepájivého pole nelze přečíst: " + why);
}

// The position of a name is cast to and from the Kind enumeration, so these lists must keep the
// order of the enumerators.
constexpr const char* holeCases[] = {"topPlus", "topMinus", "row", "bottomPlus", "bottomMinus"};
constexpr const char* sourceCases[] = {"dio", "ai", "vcc", "gnd"};

/// The one recognised case key of a case object, with its index among the names; keys that
/// are no case name do not count.
template <std::size_t N>
std::pair<std::size_t, const json*> singleCase(const json& value, const char* const (&names)[N]) {
    const json& cases = object(value);
    std::optional<std::pair<std::size_t, const json*>> found;
    int count = 0;
    for (std::size_t i = 0; i < N; ++i) {
        if (const auto it = cases.find(names[i]); it != cases.end()) {
            ++count;
            found = {i, &*it};
        }
    }
    if (count != 1) {
        throw BreadboardFormatError("Invalid number of keys found, expected one.");
    }
    return *found;
}

// The named function looks a raw text up and gives nothing for an unknown one, which becomes a
// format error here. enumText is the way back.
template <typename E> E enumValue(const json& value, std::optional<E> (*named)(std::string_view)) {
    const std::optional<E> result = named(text(value));
    if (!result) {
        fail("neznámá hodnota „" + text(value) + "“");
    }
    return *result;
}

template <typename E> json enumText(E value) {
    return std::string(rawValue(value));
}

// The cast matters because isxdigit is undefined for negative values, which a plain char can hold
// for non-ASCII bytes.
bool isHex(char c) {
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

} // namespace

// A key holding null counts as present here; the accessor applied to the result then rejects the
// null.
const json& required(const json& value, std::string_view key) {
    const json& record = object(value);
    const auto it = record.find(key);
    if (it == record.end()) {
        fail("chybí klíč „" + std::string(key) + "“");
    }
    return *it;
}

const json* optional(const json& value, std::string_view key) {
    const json& record = object(value);
    const auto it = record.find(key);
    if (it == record.end() || it->is_null()) {
        return nullptr;
    }
    return &*it;
}

// The library also reports unsigned numbers as integers, so the two kinds are handled apart.
// Unsigned values above the largest signed 64-bit number fail instead of wrapping to negative, and
// a number stored as a real, such as 5.0, is refused.
std::int64_t integer(const json& value) {
    if (value.is_number_integer() && !value.is_number_unsigned()) {
        return value.get<std::int64_t>();
    }
    if (value.is_number_unsigned() &&
        value.get<std::uint64_t>() <=
            static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        return static_cast<std::int64_t>(value.get<std::uint64_t>());
    }
    fail("očekáváno celé číslo");
}

// Integers are accepted as well. They have to be, since real writes 25.0 as 25.
double number(const json& value) {
    if (!value.is_number()) {
        fail("očekáváno číslo");
    }
    return value.get<double>();
}

bool boolean(const json& value) {
    if (!value.is_boolean()) {
        fail("očekávána logická hodnota");
    }
    return value.get<bool>();
}

const std::string& text(const json& value) {
    if (!value.is_string()) {
        fail("očekáván text");
    }
    return value.get_ref<const std::string&>();
}

std::string uuid(const json& value) {
    std::string id = text(value);
    static constexpr std::size_t groups[] = {8, 4, 4, 4, 12};
    std::size_t at = 0;
    // The 36 characters are 32 digits and 4 hyphens. Checking the length first keeps every index
    // in the loops within the text.
    bool valid = id.size() == 36;
    for (std::size_t g = 0; valid && g < 5; ++g) {
        for (std::size_t i = 0; i < groups[g]; ++i, ++at) {
            valid = valid && isHex(id[at]);
        }
        if (g < 4) {
            // After each of the first four groups a hyphen must follow, which puts them at
            // positions 8, 13, 18 and 23.
            valid = valid && id[at] == '-';
            ++at;
        }
    }
    if (!valid) {
        fail("neplatný identifikátor „" + id + "“");
    }
    // One letter case means that ids differing only in case in the stored text compare equal once
    // read.
    for (char& c : id) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return id;
}

const json& object(const json& value) {
    if (!value.is_object()) {
        fail("očekáván objekt");
    }
    return value;
}

const json& array(const json& value) {
    if (!value.is_array()) {
        fail("očekáváno pole");
    }
    return value;
}

json real(double value) {
    if (!std::isfinite(value)) {
        throw BreadboardEncodeError("Zapojení nepájivého pole obsahuje číslo, které nelze uložit.");
    }
    // Below 2^63 in magnitude, so the conversion is exact.
    if (value == std::trunc(value) && std::fabs(value) < 9.2233720368547758e18) {
        return static_cast<std::int64_t>(value);
    }
    return value;
}

// The nested braces form objects because the library reads a list of text-and-value pairs as one.
// Column 5 of the upper plus rail becomes {"topPlus":{"_0":5}}.
json write(const BreadboardHole& hole) {
    const char* name = holeCases[static_cast<std::size_t>(hole.kind)];
    if (hole.kind == BreadboardHole::Kind::row) {
        return {{name, {{"_0", hole.letter}, {"_1", hole.column}}}};
    }
    return {{name, {{"_0", hole.column}}}};
}

json write(const PlcPinSource& source) {
    const char* name = sourceCases[static_cast<std::size_t>(source.kind)];
    if (source.kind == PlcPinSource::Kind::dio || source.kind == PlcPinSource::Kind::ai) {
        return {{name, {{"_0", source.number}}}};
    }
    // The empty object is spelled out because empty braces would give null, which readSource
    // rejects.
    return {{name, json::object()}};
}

// Optional fields are added only when set. A NaN or infinity in any of the reals makes real throw,
// so no partial record comes out.
json write(const PlacedComponent& part) {
    json out = {{"id", part.id},
                {"kind", enumText(part.kind)},
                {"pin1", write(part.pin1)},
                {"pin2", write(part.pin2)},
                {"resistanceIndex", part.resistanceIndex},
                {"capacitanceIndex", part.capacitanceIndex},
                {"ledColor", enumText(part.ledColor)},
                {"buttonMode", enumText(part.buttonMode)},
                {"isPressed", part.isPressed},
                {"isTransistorOn", part.isTransistorOn},
                {"temperatureCelsius", real(part.temperatureCelsius)},
                {"wireColor", enumText(part.wireColor)}};
    if (part.pin3) {
        out["pin3"] = write(*part.pin3);
    }
    if (part.pin4) {
        out["pin4"] = write(*part.pin4);
    }
    const std::pair<const char*, const std::optional<double>*> reals[] = {
        {"position", &part.position},
        {"lux", &part.lux},
        {"humidity", &part.humidity},
        {"distance", &part.distance}};
    for (const auto& [key, value] : reals) {
        if (*value) {
            out[key] = real(**value);
        }
    }
    return out;
}

json write(const PlcCable& cable) {
    return {{"id", cable.id},
            {"source", write(cable.source)},
            {"hole", write(cable.hole)},
            {"color", enumText(cable.color)}};
}

BreadboardHole readHole(const json& value) {
    const auto [index, payload] = singleCase(value, holeCases);
    const auto kind = static_cast<BreadboardHole::Kind>(index);
    if (kind == BreadboardHole::Kind::row) {
        return BreadboardHole::row(text(required(*payload, "_0")),
                                   integer(required(*payload, "_1")));
    }
    // Rail holes carry only a column, so their letter stays empty, as the factories of
    // BreadboardHole leave it.
    return {kind, {}, integer(required(*payload, "_0"))};
}

PlcPinSource readSource(const json& value) {
    const auto [index, payload] = singleCase(value, sourceCases);
    const auto kind = static_cast<PlcPinSource::Kind>(index);
    if (kind == PlcPinSource::Kind::dio || kind == PlcPinSource::Kind::ai) {
        return {kind, integer(required(*payload, "_0"))};
    }
    // Called only for its check: the payload of vcc and gnd must still be an object, though
    // nothing is read from it. Their number is set to 0.
    object(*payload);
    return {kind, 0};
}

// Keys read through required must be there, and one missing or malformed field fails the whole
// component. Keys without a field here are ignored.
PlacedComponent readComponent(const json& value) {
    PlacedComponent part;
    part.id = uuid(required(value, "id"));
    part.kind = enumValue(required(value, "kind"), componentKindNamed);
    part.pin1 = readHole(required(value, "pin1"));
    part.pin2 = readHole(required(value, "pin2"));
    if (const json* pin3 = optional(value, "pin3")) {
        part.pin3 = readHole(*pin3);
    }
    if (const json* pin4 = optional(value, "pin4")) {
        part.pin4 = readHole(*pin4);
    }
    part.resistanceIndex = integer(required(value, "resistanceIndex"));
    part.capacitanceIndex = integer(required(value, "capacitanceIndex"));
    part.ledColor = enumValue(required(value, "ledColor"), ledColorNamed);
    part.buttonMode = enumValue(required(value, "buttonMode"), buttonModeNamed);
    part.isPressed = boolean(required(value, "isPressed"));
    part.isTransistorOn = boolean(required(value, "isTransistorOn"));
    part.temperatureCelsius = number(required(value, "temperatureCelsius"));
    part.wireColor = enumValue(required(value, "wireColor"), jumperColorNamed);
    // The table holds pointers into part, so the loop below fills its fields directly. A missing
    // or null key leaves the field at its default. The four names must match those in the
    // component writer.
    const std::pair<const char*, std::optional<double>*> reals[] = {{"position", &part.position},
                                                                    {"lux", &part.lux},
                                                                    {"humidity", &part.humidity},
                                                                    {"distance", &part.distance}};
    for (const auto& [key, field] : reals) {
        if (const json* stored = optional(value, key)) {
            *field = number(*stored);
        }
    }
    return part;
}

// All four fields are required; the id comes back in upper case whatever case was stored.
PlcCable readCable(const json& value) {
    PlcCable cable;
    cable.id = uuid(required(value, "id"));
    cable.source = readSource(required(value, "source"));
    cable.hole = readHole(required(value, "hole"));
    cable.color = enumValue(required(value, "color"), jumperColorNamed);
    return cable;
}

} // namespace tarvik::BreadboardJson
