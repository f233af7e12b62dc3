#pragma once

#include <cstdint>
#include <string>

namespace tarvik {

/// One hole of the breadboard: a rail hole by its column, or a terminal-field hole by its row
/// letter and column. Columns of a well-formed layout are 1 to 30, letters "A" to "J"; the type
/// enforces neither, so stored layouts with other values still load and draw.
struct BreadboardHole {
    enum class Kind { topPlus, topMinus, row, bottomPlus, bottomMinus };

    Kind kind = Kind::row;
    /// The row letter of a terminal-field hole; empty for rail holes.
    std::string letter;
    std::int64_t column = 1;

    static BreadboardHole topPlus(std::int64_t column) { return {Kind::topPlus, {}, column}; }
    static BreadboardHole topMinus(std::int64_t column) { return {Kind::topMinus, {}, column}; }
    static BreadboardHole row(std::string letter, std::int64_t column) {
        return {Kind::row, std::move(letter), column};
    }
    static BreadboardHole bottomPlus(std::int64_t column) { return {Kind::bottomPlus, {}, column}; }
    static BreadboardHole bottomMinus(std::int64_t column) {
        return {Kind::bottomMinus, {}, column};
    }

    bool operator==(const BreadboardHole&) const = default;

    bool isTerminal() const { return kind == Kind::row; }
    /// What the user reads: "+ (horní 5)", "- (dolní 12)", "A5"; the column unclamped.
    std::string label() const;
    /// The electrical net: one per rail, one per half column ("col_top_5", "col_bottom_5").
    std::string netID() const;
    /// The same hole moved sideways by that many columns, clamped to columns 1 to 30.
    BreadboardHole shifted(std::int64_t columns) const;
};

} // namespace tarvik
