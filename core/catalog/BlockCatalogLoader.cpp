/*
 * Turns the JSON text of a block list into BlockDef values and reports the first fault with its
 * file and line. The text is parsed once into a document, during which a callback notes the line
 * where each block object starts, as the line is needed later for messages. Then the version and
 * the list are checked and each entry goes through readBlock, which calls the readers of pins and
 * code. They share one EntryReader per entry, whose fail() throws, so a caller gets either the
 * complete list or an exception.
 */
#include "catalog/BlockCatalogLoader.h"

#include "catalog/ResourceError.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <limits>
#include <string>
#include <utility>

namespace tarvik {

namespace {

using nlohmann::json;

/// Hands the text to the JSON parser byte by byte and remembers the furthest byte read, so a
/// parser event can be given the line it happened on.
class TrackingIterator {
public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    TrackingIterator() = default;
    TrackingIterator(const char* position, const char* begin, std::size_t* furthest)
        : m_position(position), m_begin(begin), m_furthest(furthest) {}

    // Reading is what counts, not advancing: the offset of the byte goes into the counter, which
    // never moves back.
    reference operator*() const {
        *m_furthest = std::max(*m_furthest, static_cast<std::size_t>(m_position - m_begin));
        return *m_position;
    }
    TrackingIterator& operator++() {
        ++m_position;
        return *this;
    }
    TrackingIterator operator++(int) {
        TrackingIterator before = *this;
        ++m_position;
        return before;
    }
    bool operator==(const TrackingIterator& other) const { return m_position == other.m_position; }

private:
    const char* m_position = nullptr;
    const char* m_begin = nullptr;
    // A pointer, so that copies of the iterator all report to the one counter in loadBlockDefs.
    std::size_t* m_furthest = nullptr;
};

int lineAt(std::string_view text, std::size_t offset) {
    offset = std::min(offset, text.size());
    auto end = text.begin() + static_cast<std::ptrdiff_t>(offset);
    return 1 + static_cast<int>(std::count(text.begin(), end, '\n'));
}

/// Reads the fields of one JSON object; every fault names the file, the line and the entry.
class EntryReader {
public:
    EntryReader(std::string_view file, int line, std::string where)
        : m_file(file), m_line(line), m_where(std::move(where)) {}

    // noreturn lets functions such as pinKind end in fail() without returning a value.
    [[noreturn]] void fail(const std::string& detail) const {
        throw ResourceError::damaged(std::string(m_file), m_line, m_where + detail);
    }

    // The result points into the parsed document, so it is valid only as long as that is. A key
    // with the value null counts as present and fails the type checks.
    const json* member(const json& object, const char* key) const {
        auto found = object.find(key);
        return found == object.end() ? nullptr : &*found;
    }

    std::optional<std::string> optionalText(const json& object, const char* key) const {
        const json* value = member(object, key);
        if (value == nullptr) {
            return std::nullopt;
        }
        if (!value->is_string()) {
            fail("pole „" + std::string(key) + "“ musí být text");
        }
        return value->get<std::string>();
    }

    std::string text(const json& object, const char* key) const {
        return optionalText(object, key).value_or("");
    }

    std::string requiredText(const json& object, const char* key) const {
        std::string value = text(object, key);
        // Present but empty is treated as missing.
        if (value.empty()) {
            fail("chybí pole „" + std::string(key) + "“");
        }
        return value;
    }

    bool flag(const json& object, const char* key) const {
        return optionalFlag(object, key).value_or(false);
    }

    std::optional<bool> optionalFlag(const json& object, const char* key) const {
        const json* value = member(object, key);
        if (value == nullptr) {
            return std::nullopt;
        }
        if (!value->is_boolean()) {
            fail("pole „" + std::string(key) + "“ musí být true nebo false");
        }
        return value->get<bool>();
    }

    std::optional<int> optionalInteger(const json& object, const char* key) const {
        const json* value = member(object, key);
        return value == nullptr ? std::nullopt : std::optional<int>(integer(*value, key));
    }

    int integer(const json& value, const char* key) const {
        // The parser stores non-negative integers as unsigned. They are checked as such, since a
        // value above the signed 64-bit range would turn negative when read as std::int64_t.
        // 3000000000 exceeds 2147483647 and is refused, -5 takes the signed branch, and 2.0 is
        // refused as a floating-point number.
        bool fits = value.is_number_unsigned()
                        ? value.get<std::uint64_t>() <= std::numeric_limits<int>::max()
                        : value.is_number_integer() &&
                              value.get<std::int64_t>() >= std::numeric_limits<int>::min() &&
                              value.get<std::int64_t>() <= std::numeric_limits<int>::max();
        if (!fits) {
            fail("pole „" + std::string(key) + "“ musí být celé číslo");
        }
        return static_cast<int>(value.get<std::int64_t>());
    }

    /// The array under the key; an empty one when the key is missing.
    const json& array(const json& object, const char* key) const {
        // Static, because the function returns a reference that has to outlive the call.
        static const json empty = json::array();
        const json* value = member(object, key);
        if (value == nullptr) {
            return empty;
        }
        if (!value->is_array()) {
            fail("pole „" + std::string(key) + "“ musí být seznam");
        }
        return *value;
    }

    std::vector<std::string> textList(const json& values, const char* key) const {
        std::vector<std::string> texts;
        for (const json& value : values) {
            if (!value.is_string()) {
                fail("pole „" + std::string(key) + "“ smí obsahovat jen texty");
            }
            texts.push_back(value.get<std::string>());
        }
        return texts;
    }

    void requireObject(const json& value, const char* what) const {
        if (!value.is_object()) {
            fail(std::string(what) + " musí být objekt");
        }
    }

private:
    // A view: the file name has to outlive the reader.
    std::string_view m_file;
    int m_line;
    // Put before each message; entryName ends it with a colon and a space, the root reader leaves
    // it empty.
    std::string m_where;
};

// Matches exact lower-case names; other text, such as "Input", is a fault and gets no default.
PinKind pinKind(const EntryReader& reader, const std::string& text) {
    if (text == "input") {
        return PinKind::input;
    }
    if (text == "parameter") {
        return PinKind::parameter;
    }
    if (text == "output") {
        return PinKind::output;
    }
    reader.fail("neznámý druh vývodu „" + text + "“");
}

PinDataType pinType(const EntryReader& reader, const std::string& text) {
    static const std::pair<const char*, PinDataType> names[] = {{"bool", PinDataType::boolean},
                                                                {"int", PinDataType::integer},
                                                                {"long", PinDataType::longInt},
                                                                {"float", PinDataType::floating},
                                                                {"any", PinDataType::any}};
    for (const auto& [name, type] : names) {
        if (text == name) {
            return type;
        }
    }
    reader.fail("neznámý datový typ vývodu „" + text + "“");
}

PinDef readPin(const EntryReader& reader, const json& object) {
    reader.requireObject(object, "vývod");
    PinDef pin;
    pin.abbr = reader.text(object, "abbr");
    // Kind and type must be present and known; the other fields may be missing.
    pin.kind = pinKind(reader, reader.requiredText(object, "kind"));
    pin.type = pinType(reader, reader.requiredText(object, "type"));
    pin.name = reader.text(object, "name");
    pin.help = reader.text(object, "help");
    pin.defaultValue = reader.text(object, "default");
    pin.variable = reader.flag(object, "variable");
    // Stays empty when missing, which keeps that apart from a count of 0.
    pin.defaultCount = reader.optionalInteger(object, "defaultCount");
    return pin;
}

CodeLayout::Pin readCodePin(const EntryReader& reader, const json& object) {
    reader.requireObject(object, "vývod kódu");
    CodeLayout::Pin pin;
    pin.io = reader.requiredText(object, "io");
    // Checked here because io is kept as text, with no enum conversion to refuse an unknown value.
    if (pin.io != "in" && pin.io != "var" && pin.io != "param" && pin.io != "out") {
        reader.fail("neznámé pole „io“ vývodu kódu „" + pin.io + "“");
    }
    pin.dt = reader.text(object, "dt");
    pin.flag = reader.optionalInteger(object, "flag").value_or(0);
    pin.defaultValue = reader.optionalInteger(object, "default").value_or(0);
    pin.name = reader.text(object, "name");
    // Unlike flag and default, which fall back to 0, a missing hidden stays distinct from false.
    pin.hidden = reader.optionalFlag(object, "hidden");
    return pin;
}

CodeLayout readCode(const EntryReader& reader, const json& object) {
    reader.requireObject(object, "pole „code“");
    CodeLayout code;
    code.functionId = reader.optionalInteger(object, "functionId");
    code.hasEnable = reader.flag(object, "hasEnable");
    code.invertable = reader.flag(object, "invertable");
    for (const json& pin : reader.array(object, "pins")) {
        code.pins.push_back(readCodePin(reader, pin));
    }
    // Without the key, code.texts keeps its initial value; an empty list is still assigned.
    if (reader.member(object, "texts") != nullptr) {
        code.texts = reader.textList(reader.array(object, "texts"), "texts");
    }
    return code;
}

BlockDef readBlock(const EntryReader& reader, const json& object) {
    reader.requireObject(object, "blok");
    BlockDef def;
    def.guid = reader.requiredText(object, "guid");
    def.type = reader.requiredText(object, "type");
    def.title = reader.text(object, "title");
    def.description = reader.text(object, "description");
    def.category = reader.text(object, "category");
    // The key is tested first because array() returns an empty list for a missing key as well;
    // here a missing key leaves typicalCounts untouched, while [] stores an empty list.
    if (reader.member(object, "typicalCounts") != nullptr) {
        std::vector<int> counts;
        for (const json& count : reader.array(object, "typicalCounts")) {
            counts.push_back(reader.integer(count, "typicalCounts"));
        }
        def.typicalCounts = std::move(counts);
    }
    def.addon = reader.optionalText(object, "addon");
    for (const json& pair : reader.array(object, "attributes")) {
        // The size test comes before the element access: indexing past the end of a const JSON
        // array is undefined behaviour. ["a", "b"] passes, ["a"] and ["a", 1] do not.
        if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string()) {
            reader.fail("pole „attributes“ smí obsahovat jen dvojice [jméno, hodnota]");
        }
        def.attributes.emplace_back(pair[0].get<std::string>(), pair[1].get<std::string>());
    }
    for (const json& pin : reader.array(object, "pins")) {
        def.pins.push_back(readPin(reader, pin));
    }
    if (const json* code = reader.member(object, "code")) {
        def.code = readCode(reader, *code);
        // The compiler and decoder use the layout's id; the block-level field only mirrors it.
        def.functionId = def.code->functionId;
    }
    return def;
}

/// Where the block entry starts, named for messages: its type when it has one, else its number.
std::string entryName(const json& entry, std::size_t number) {
    // Called before readBlock has checked the entry, so it must cope with a value of any sort.
    if (entry.is_object()) {
        auto type = entry.find("type");
        if (type != entry.end() && type->is_string() && !type->get<std::string>().empty()) {
            return "blok „" + type->get<std::string>() + "“: ";
        }
    }
    return "blok č. " + std::to_string(number + 1) + ": ";
}

} // namespace

std::vector<BlockDef> loadBlockDefs(std::string_view text, std::string_view fileName) {
    // Shared with the iterators; during a callback it is the offset of the last byte read.
    std::size_t furthest = 0;
    std::vector<int> blockLines;
    std::string rootKey;
    auto track = [&](int depth, json::parse_event_t event, json& parsed) {
        // The root object has depth 0, its keys depth 1 and the entries of its lists depth 2. Pins
        // and code objects lie deeper and add no line.
        if (event == json::parse_event_t::key && depth == 1) {
            rootKey = parsed.get<std::string>();
            if (rootKey == "blocks") {
                blockLines.clear(); // a repeated key replaces the list, so do its lines
            }
        } else if (event == json::parse_event_t::object_start && depth == 2 &&
                   rootKey == "blocks") {
            blockLines.push_back(lineAt(text, furthest));
        }
        // true keeps the value; false would drop it from the document.
        return true;
    };

    // Assigned inside the try but used after it. Both handlers turn the library's exceptions into
    // ResourceError, the type in which the later checks report faults too.
    json document;
    try {
        document =
            json::parse(TrackingIterator(text.data(), text.data(), &furthest),
                        TrackingIterator(text.data() + text.size(), text.data(), &furthest), track);
    } catch (const json::parse_error& error) {
        // The byte count is 1-based and points at the byte the parser stopped on.
        std::size_t offset = error.byte > 0 ? error.byte - 1 : 0;
        throw ResourceError::damaged(std::string(fileName), lineAt(text, offset),
                                     "chybný zápis JSON");
    } catch (const json::out_of_range&) {
        // A number beyond every numeric type; the parser stops right after reading it.
        throw ResourceError::damaged(std::string(fileName), lineAt(text, furthest),
                                     "číslo mimo rozsah");
    }

    EntryReader root(fileName, 1, "");
    root.requireObject(document, "celý soubor");
    const json* version = root.member(document, "version");
    // The version comes before the list, so a layout with another number is refused for its
    // version, not for its shape. 1.0 is refused too, being a floating-point number.
    if (version == nullptr || !version->is_number_integer() || version->get<std::int64_t>() != 1) {
        root.fail("podporována je jen verze 1 (pole „version“)");
    }
    const json* blocks = root.member(document, "blocks");
    if (blocks == nullptr || !blocks->is_array()) {
        root.fail("chybí seznam „blocks“");
    }

    std::vector<BlockDef> defs;
    defs.reserve(blocks->size());
    // readBlock throws on the first entry that is not an object, so the entries before i were
    // objects and blockLines[i] belongs to entry i.
    for (std::size_t i = 0; i < blocks->size(); ++i) {
        const json& entry = (*blocks)[i];
        // Non-object entries raise no object_start event; they take the line of the list.
        int line = i < blockLines.size() && entry.is_object() ? blockLines[i] : 1;
        defs.push_back(readBlock(EntryReader(fileName, line, entryName(entry, i)), entry));
    }
    return defs;
}

} // namespace tarvik
