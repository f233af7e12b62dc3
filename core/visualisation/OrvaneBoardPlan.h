#pragma once

#include "visualisation/OrvaneBoardSignal.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tarvik {

struct CompiledProgram;
class QvnProject;

/// Where one published value lives in a board's memory.
struct BoardAddress {
    /// 0 bit, 1 integer, 2 long, 3 float variable.
    std::uint8_t kind = 0;
    /// The bit within the word for a bit, else 0.
    std::uint8_t bit = 0;
    /// The word of a bit, else the variable's index.
    std::uint16_t index = 0;

    bool operator==(const BoardAddress&) const = default;
};

/// What a self-publishing board reports and how the online service shows it: entry i of both
/// lists describes the same value, and i is its index in everything the board exchanges.
struct OrvaneBoardPlan {
    static constexpr std::size_t maxSignals = 64;

    std::vector<OrvaneBoardSignal> signals;
    std::vector<BoardAddress> addresses;

    bool operator==(const OrvaneBoardPlan&) const = default;

    /// The stored program outputs that the project's visualisation binds, in binding order and
    /// at most maxSignals of them; none when there is none.
    static std::optional<OrvaneBoardPlan> make(QvnProject& project, const CompiledProgram& program);
    /// The names of the signals the visualisation shows that the program keeps in no memory
    /// location, for the message when no plan results.
    static std::vector<std::string> unstoredSignalNames(QvnProject& project,
                                                        const CompiledProgram& program);
};

} // namespace tarvik
