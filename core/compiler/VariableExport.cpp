/*
 * Lists the memory places of a compiled program's block outputs and writes them as comma-separated
 * text. rows() passes the project's modules, in their order, to one RowBuilder and adds the EEPROM
 * rows after them. The builder remembers which row first named each int word, so bits from
 * different blocks packed into one word all point to the same owner row, and the order of blocks
 * decides which row that is. fileData() runs rows(), text() and the code page conversion in turn.
 */
#include "compiler/VariableExport.h"

#include "Error.h"
#include "catalog/Cp1250.h"
#include "compiler/BlockAttributes.h"
#include "project/XmlNode.h"

#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <charconv>
#include <map>

namespace tarvik {

namespace {

// line() writes these type and area numbers to the TYP and INDEX columns as they stand, so
// changing one changes the file that other tools read.
constexpr std::int64_t bitTyp = 6;
constexpr std::int64_t wordTyp = 4;
constexpr std::int64_t longTyp = 3;
constexpr std::int64_t floatTyp = 2;
constexpr std::int64_t intArea = 510;
constexpr std::int64_t longArea = 511;
constexpr std::int64_t floatArea = 512;
constexpr std::int64_t eepromArea = 540;

std::string decimal(std::int64_t value) {
    return std::to_string(value);
}

// Wraps the text in quotes and doubles each quote inside it, so a"b becomes "a""b". Commas need no
// other treatment once quoted, and an empty text gives a bare pair of quotes.
std::string quoted(std::string_view text) {
    std::string result = "\"";
    for (const char c : text) {
        result.push_back(c);
        if (c == '"') {
            result.push_back('"');
        }
    }
    result.push_back('"');
    return result;
}

/// The scale the tools apply to an output: temperatures come in tenths of a degree.
std::string scale(std::string_view type, std::string_view label) {
    return (type == "ReadDallas" || type == "WeekProgram") && label == "T" ? "0.1" : "1";
}

/// Where output x of the block sits among the "out" pins of its code layout.
std::int64_t layoutPosition(std::string_view type, const QvnModule& module,
                            const std::vector<const CodeLayout::Pin*>& layoutOuts, std::int64_t x) {
    // The outputs of a Mean block come after its buffer: with a buffer length of 8, output 0 is at
    // position 8.
    if (type == "Mean") {
        return BlockAttributes::bufferLength(module) + x;
    }
    // x counts only the pins that are not hidden, while the result counts them all. With the pins
    // hidden, A, hidden, B, output 1 is B and the result is 3.
    std::int64_t visible = 0;
    std::int64_t hidden = 0;
    for (std::size_t p = 0; p < layoutOuts.size(); ++p) {
        if (layoutOuts[p]->hidden.value_or(false)) {
            ++hidden;
        } else if (visible++ == x) {
            return static_cast<std::int64_t>(p);
        }
    }
    // Reached when x is past the visible pins or there is no layout. With two visible pins and one
    // hidden, output 4 gives 5; with no layout, x comes back unchanged.
    return x + hidden;
}

/// Builds the rows of one compiled program.
class RowBuilder {
public:
    RowBuilder(const CompiledProgram& program, const BlockCatalog& catalog, std::string profile)
        : m_program(program), m_catalog(catalog), m_profile(std::move(profile)) {}

    // Adds the rows of one block's outputs. Each output gets its layout position and label first,
    // since the name, the scale and the ids depend on them; variableRows() then completes the row
    // from the kind of variable.
    void block(const QvnModule& module) {
        const std::int64_t id = module.id();
        auto outputs = m_program.outputs.find(id);
        if (module.page().starts_with('*') || outputs == m_program.outputs.end()) {
            return;
        }
        // A block the catalog does not know gets an empty type, so none of the cases chosen by
        // type apply to it, and its layout stays empty too.
        const BlockDef* def = m_catalog.block(module.guid());
        const std::string type = def ? def->type : "";
        std::vector<std::string> labels;
        for (const ResolvedPin& pin : m_catalog.resolvedPins(module, m_profile).outputs) {
            labels.push_back(pin.label);
        }
        std::vector<const CodeLayout::Pin*> layoutOuts;
        if (def && def->code) {
            for (const CodeLayout::Pin& pin : def->code->pins) {
                if (pin.io == "out") {
                    layoutOuts.push_back(&pin);
                }
            }
        }
        // The pin elements come from the project and are indexed by x. An output without an
        // element still gets a row, with an empty description and a made-up name.
        const std::vector<QvnPin> elements = module.outputPins();
        for (const auto& [x, ref] : outputs->second) {
            const std::int64_t p = layoutPosition(type, module, layoutOuts, x);
            std::optional<QvnPin> element;
            if (x >= 0 && x < static_cast<std::int64_t>(elements.size())) {
                element = elements[static_cast<std::size_t>(x)];
            }
            const std::string label = outputLabel(type, element, labels, layoutOuts, p, x);
            VariableRow row;
            row.description =
                element ? element->node->attribute("DESCRIPTION").value_or("") : std::string();
            const std::string ownName =
                element ? element->node->attribute("NAME").value_or("") : std::string();
            // A name given to the pin itself replaces the whole name. Otherwise the label follows
            // the block's name: block Pump with label Q1 gives Pump.Q1.
            row.name = ownName.empty() ? module.name() + "." + label : ownName;
            row.k = scale(type, label);
            row.module = id;
            row.pin = p;
            row.visiblePin = x;
            // Block 7 with position 2 gets 700 + 1000 + 2 + 1 = 1703 as its base id and 500703 as
            // its bit id. The + 1 keeps position 0 off the number 1700, which eepromBlock() uses
            // for the same block.
            const std::int64_t base = id * 100 + 1000 + p + 1;
            const std::int64_t bitID = id * 100 + 500000 + p + 1;
            // A macro output of TYPE 1 that passes through a value not stored as a bit is listed
            // as a bit without a bit number. Its owner is found only if an earlier row has already
            // named that word; otherwise it stays -1. The row is complete here, so it must not go
            // on to variableRows(), which would set its type from the variable's kind.
            if (type == "Macro" && element && element->node->attribute("TYPE") == "1" &&
                m_program.passThroughOutputs.contains({id, x}) && ref.kind != VarRef::Kind::bit) {
                row.id = bitID;
                row.owner = wordRow(ref.index).value_or(-1);
                row.typ = bitTyp;
                row.index = -1;
                row.rowIndex = ref.index;
                row.k = "1";
                m_rows.push_back(std::move(row));
                continue;
            }
            variableRows(module, std::move(row), ref, base, bitID);
        }
    }

    // Block 7 with address 64 gives id 1700 and row index 32. The pin of -1 makes line() leave the
    // SVORKA column empty, and the description is a lone $ when the catalog lacks the block.
    void eepromBlock(const CompiledProgram::EepromBlock& entry, const QvnModule& module) {
        const BlockDef* def = m_catalog.block(module.guid());
        VariableRow row;
        row.id = entry.moduleID * 100 + 1000;
        row.typ = wordTyp;
        row.index = eepromArea;
        row.rowIndex = entry.address / 2;
        row.name = module.name();
        row.description = "$" + (def ? def->type : std::string());
        row.module = entry.moduleID;
        row.pin = -1;
        m_rows.push_back(std::move(row));
    }

    // Moves the rows out, so it has to be the last call on the builder.
    std::vector<VariableRow> take() { return std::move(m_rows); }

private:
    // Picks the label from the first source that has one: the macro pin's own name, the fixed Y
    // names, the layout pin, the catalog label, then a name counted on from the labels. p indexes
    // the layout pins and x the labels, and the two differ once a hidden pin comes before the
    // output.
    static std::string outputLabel(std::string_view type, const std::optional<QvnPin>& element,
                                   const std::vector<std::string>& labels,
                                   const std::vector<const CodeLayout::Pin*>& layoutOuts,
                                   std::int64_t p, std::int64_t x) {
        if (type == "Macro") {
            const std::optional<std::string> pinName = element ? element->pinName() : std::nullopt;
            return pinName.value_or(decimal(x));
        }
        if (type == "Yes" || type == "Copy") {
            return "Y" + decimal(x);
        }
        // Int2Bits and 8xDI pass over the layout's names and go on to the catalog labels.
        if (p >= 0 && p < static_cast<std::int64_t>(layoutOuts.size()) &&
            !layoutOuts[static_cast<std::size_t>(p)]->name.empty() && type != "Int2Bits" &&
            type != "8xDI") {
            return layoutOuts[static_cast<std::size_t>(p)]->name;
        }
        if (x >= 0 && x < static_cast<std::int64_t>(labels.size())) {
            return labels[static_cast<std::size_t>(x)];
        }
        return VariableExport::extrapolatedName(labels, x);
    }

    std::optional<std::int64_t> wordRow(std::int64_t word) const {
        auto found = m_wordRows.find(word);
        return found == m_wordRows.end() ? std::nullopt : std::optional(found->second);
    }

    // Completes the row from where the variable lies and appends it. A bit may put a second row,
    // that of its word, in front of its own.
    void variableRows(const QvnModule& module, VariableRow row, const VarRef& ref,
                      std::int64_t base, std::int64_t bitID) {
        row.rowIndex = ref.index;
        switch (ref.kind) {
        case VarRef::Kind::bit: {
            // The first bit seen in a word brings the word's row with it. If block 7 has position
            // 0 in word 12, rows 1701 and 500701 are added, the second owned by the first. A later
            // bit of block 9 at position 0 in word 12 adds only 500901, also owned by 1701.
            if (!m_wordRows.contains(ref.index)) {
                m_wordRows[ref.index] = base;
                VariableRow word;
                word.id = base;
                word.typ = wordTyp;
                word.index = intArea;
                word.rowIndex = ref.index;
                word.name = module.name();
                word.module = row.module;
                word.pin = row.pin;
                m_rows.push_back(std::move(word));
            }
            row.id = bitID;
            row.owner = m_wordRows[ref.index];
            row.typ = bitTyp;
            row.index = ref.bit;
            // A bit is not scaled, whatever scale() chose for the label.
            row.k = "1";
            break;
        }
        case VarRef::Kind::integer:
            // Several outputs can share one word, as a Yes block takes its source's variable. Each
            // gets its own row, but try_emplace keeps the first id as the owner for bits of that
            // word.
            m_wordRows.try_emplace(ref.index, base);
            row.id = base;
            row.typ = wordTyp;
            row.index = intArea;
            break;
        // Longs and floats are numbered in their own areas, so they stay out of m_wordRows, which
        // is keyed by int word.
        case VarRef::Kind::longInt:
            row.id = base;
            row.typ = longTyp;
            row.index = longArea;
            break;
        case VarRef::Kind::floating:
            row.id = base;
            row.typ = floatTyp;
            row.index = floatArea;
            break;
        }
        m_rows.push_back(std::move(row));
    }

    // The program and the catalog are held by reference and must outlive the builder.
    const CompiledProgram& m_program;
    const BlockCatalog& m_catalog;
    std::string m_profile;
    /// Int word -> the id of its word row.
    std::map<std::int64_t, std::int64_t> m_wordRows;
    std::vector<VariableRow> m_rows;
};

} // namespace

std::vector<VariableRow> VariableExport::rows(const QvnProject& project,
                                              const CompiledProgram& program,
                                              const BlockCatalog& catalog) {
    QvnProject view = project;
    RowBuilder builder(program, catalog, view.root()->attribute("PROFILE").value_or(""));
    for (const QvnModule& module : view.modules()) {
        builder.block(module);
    }
    // An entry whose block is not in the project is left out.
    for (const CompiledProgram::EepromBlock& entry : program.eepromBlocks) {
        if (auto module = view.module(entry.moduleID)) {
            builder.eepromBlock(entry, *module);
        }
    }
    return builder.take();
}

std::string VariableExport::line(const VariableRow& row) {
    // The entries must stay in step with the header's twenty columns. A bit row might read
    // 500701,1701,20,6,3,12,0,"Pump.Q1","",,1,0,2,"7","0","","","",, with the module and pin
    // quoted although they are numbers. visiblePin is not written.
    const std::string columns[] = {
        decimal(row.id),
        decimal(row.owner),
        "20",
        decimal(row.typ),
        decimal(row.index),
        decimal(row.rowIndex),
        "0",
        quoted(row.name),
        quoted(row.description),
        "",
        row.k,
        "0",
        "2",
        quoted(decimal(row.module)),
        quoted(row.pin < 0 ? "" : decimal(row.pin)),
        quoted(row.info1),
        quoted(""),
        quoted(""),
        "",
        "",
    };
    std::string result;
    for (const std::string& column : columns) {
        // The comma is decided by position and not by content, so empty columns still keep their
        // place.
        if (&column != &columns[0]) {
            result.push_back(',');
        }
        result += column;
    }
    return result;
}

std::string VariableExport::text(const std::vector<VariableRow>& rows) {
    std::string result(header);
    result += "\r\n";
    for (const VariableRow& row : rows) {
        result += line(row);
        result += "\r\n";
    }
    return result;
}

std::vector<std::uint8_t> VariableExport::fileData(const QvnProject& project,
                                                   const CompiledProgram& program,
                                                   const BlockCatalog& catalog) {
    const std::string utf8 = text(rows(project, program, catalog));
    std::string bytes;
    // Only the conversion is covered by the fallback; an error thrown while building the rows
    // reaches the caller.
    try {
        bytes = utf8ToCp1250(utf8);
    } catch (const Error&) {
        bytes = utf8;
    }
    return {bytes.begin(), bytes.end()};
}

std::string VariableExport::extrapolatedName(const std::vector<std::string>& names,
                                             std::int64_t index) {
    if (names.empty()) {
        return decimal(index);
    }
    const std::string& last = names.back();
    // Working on ICU text lets the search step back by whole characters, which UTF-8 bytes would
    // not allow.
    const icu::UnicodeString text = icu::UnicodeString::fromUTF8(
        icu::StringPiece(last.data(), static_cast<std::int32_t>(last.size())));
    std::int32_t start = text.length();
    // Walks back from the end over numeric characters. For Q12 it stops with start at 1, giving
    // the prefix Q and the digits 12.
    while (start > 0) {
        const std::int32_t previous = text.moveIndex32(start, -1);
        if (u_getIntPropertyValue(text.char32At(previous), UCHAR_NUMERIC_TYPE) == U_NT_NONE) {
            break;
        }
        start = previous;
    }
    std::string prefix;
    std::string digits;
    text.tempSubString(0, start).toUTF8String(prefix);
    text.tempSubString(start).toUTF8String(digits);
    // Numeric characters that are not ASCII digits (superscripts, fractions) do not read.
    std::int64_t number = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    // A last name with no trailing number, or one too large for 64 bits, gives the index alone.
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) {
        return decimal(index);
    }
    // The last name stands at position size - 1, so the number grows by the distance from there:
    // A, B7 and index 3 give 7 + 3 - 1 = 9, so B9. Leading zeros are lost: Q01 alone and index 1
    // give Q2.
    return prefix + decimal(number + index - (static_cast<std::int64_t>(names.size()) - 1));
}

} // namespace tarvik
