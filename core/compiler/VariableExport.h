#pragma once

#include "catalog/BlockCatalog.h"
#include "compiler/CompiledProgram.h"
#include "project/QvnProject.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik {

/// One row of the variable list: one memory place of one block output, or the EEPROM region of
/// a block.
struct VariableRow {
    std::int64_t id = 0;
    /// The word row a bit row belongs to; -1 for other rows.
    std::int64_t owner = -1;
    /// 6 bit, 4 int word, 3 long, 2 float.
    std::int64_t typ = 4;
    /// 510 int, 511 long, 512 float, 540 EEPROM; the bit number of a bit row; -1 for a value
    /// a macro passes through.
    std::int64_t index = 0;
    /// The variable number in its area (the word of a bit); EEPROM address / 2.
    std::int64_t rowIndex = 0;
    std::string name;
    std::string description;
    /// Scale factor, "1" or "0.1".
    std::string k = "1";
    std::int64_t module = 0;
    /// The output's position in the block's code layout; -1 for EEPROM rows.
    std::int64_t pin = -1;
    std::optional<std::int64_t> visiblePin;
    std::string info1;

    bool operator==(const VariableRow&) const = default;
};

/// The list of a compiled program's variables as the older tools that read the board's memory
/// by address take it: a comma-separated Windows-1250 text with a fixed 20-column header.
class VariableExport {
public:
    /// The header line, without its line end.
    static constexpr std::string_view header =
        "\"ID\",\"OWNER\",\"DRIVER\",\"TYP\",\"INDEX\",\"ROWINDEX\",\"COLINDEX\",\"NAME\","
        "\"POPIS\",\"DATA\",\"K\",\"Q\",\"RIGHTS\",\"UMISTENI\",\"SVORKA\",\"INFO1\",\"INFO2\","
        "\"INFO3\",\"K_ADR\",\"Q_ADR\"";

    /// One row per output variable of every block on an ordinary page, then one per EEPROM
    /// region.
    static std::vector<VariableRow> rows(const QvnProject& project, const CompiledProgram& program,
                                         const BlockCatalog& catalog);
    /// The header and every row's line, each ending with CR LF.
    static std::string text(const std::vector<VariableRow>& rows);
    /// One row's line without its line end.
    static std::string line(const VariableRow& row);
    /// The text as Windows-1250 (characters it lacks become "?"); the UTF-8 text when no
    /// converter is available.
    static std::vector<std::uint8_t> fileData(const QvnProject& project,
                                              const CompiledProgram& program,
                                              const BlockCatalog& catalog = BlockCatalog::shared());
    /// A name for output `index` past the end of `names`: the last name's trailing number
    /// counted on ("Q1", "Q2", "Q3" and 5 give "Q6"); the index alone when that cannot be done.
    static std::string extrapolatedName(const std::vector<std::string>& names, std::int64_t index);
};

} // namespace tarvik
