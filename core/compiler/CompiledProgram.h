#pragma once

#include "compiler/VarRef.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace tarvik {

/// The result of one compilation: the program image, its ROM constant areas, where every block
/// output lives on the board, and what was found on the way. A program with errors must not be
/// uploaded.
struct CompiledProgram {
    /// A block output by its dotted name.
    struct Variable {
        std::string name;
        VarRef ref;

        bool operator==(const Variable&) const = default;
    };
    /// The EEPROM region of one WeekProgram block.
    struct EepromBlock {
        std::int64_t moduleID = 0;
        std::int64_t address = 0;

        bool operator==(const EepromBlock&) const = default;
    };

    std::vector<std::uint8_t> image;
    std::vector<std::uint8_t> romInt;
    std::vector<std::uint8_t> romLong;
    /// The project's float constants, then the float literals of the block records.
    std::vector<std::uint8_t> romFloat;
    /// Sorted by name.
    std::vector<Variable> variables;
    /// Block ID -> output index -> variable.
    std::map<std::int64_t, std::map<int, VarRef>> outputs;
    int intWords = 0;
    std::vector<std::string> warnings;
    std::vector<std::string> errors;
    /// Code bytes of threads 1..T, without the terminating zero word.
    std::vector<int> threadBytes;
    int longCount = 0;
    int floatCount = 0;
    int menuItems = 1;
    bool romInImage = false;
    std::vector<EepromBlock> eepromBlocks;
    /// (macro block ID, output index) pairs whose value comes from outside the macro.
    std::set<std::pair<std::int64_t, int>> passThroughOutputs;
};

} // namespace tarvik
