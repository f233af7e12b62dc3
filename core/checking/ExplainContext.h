#pragma once

#include "catalog/ResolvedPins.h"
#include "checking/ProjectFacts.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik {

struct BlockDef;
struct BoardPinout;

/// One block being explained, with the pin texts its sentences are built from.
struct ExplainContext {
    ExplainContext(const ProjectFacts& facts, QvnModule block);

    const ProjectFacts& facts;
    const QvnModule block;
    const std::string name;
    /// nullptr when the catalog lacks the block's GUID.
    const BlockDef* const definition;
    /// The definition's type, "?" without one.
    const std::string type;
    const ResolvedPins pins;
    /// The inputs without "En".
    const std::vector<ResolvedPin> data;
    const ProjectFacts::Thread thread;

    /// The board's own name of a pin of this block (board I/O blocks), else its label.
    std::string channelText(const ResolvedPin& pin) const;
    /// The first pin with that label, none without one.
    static std::optional<std::size_t> pinIndex(std::string_view label,
                                               const std::vector<ResolvedPin>& pins);
    /// The pin labelled so among the inputs, else the parameters; with its side.
    struct Found {
        const ResolvedPin* pin = nullptr;
        bool isParam = false;
    };
    Found find(std::string_view label) const;
    /// The pin's fixed value, none when it is wired or holds no number.
    std::optional<double> fixedValue(const Found& found) const;

    /// Where the pin labelled so takes its value from; "?" without such a pin.
    std::string src(std::string_view label) const;
    /// The pin's fixed value as an integer, else src().
    std::string val(std::string_view label) const;
    /// " (≈ 500 ms)" or " (≈ 1.5 s)": the pin's fixed number of thread cycles as a time; empty
    /// without a fixed value.
    std::string per(std::string_view label) const;
    /// The sources of input pins joined by ", "; a note instead when more than two of them
    /// are all unwired.
    std::string list(const std::vector<ResolvedPin>& pins) const;

    /// A number written as an integer, the fraction dropped; a value that is not finite or
    /// beyond the 64-bit range as its "%g" text.
    static std::string integerText(double value);
    /// The value as a 64-bit integer, the fraction dropped; none when not finite or beyond
    /// the range.
    static std::optional<std::int64_t> integerValue(double value);
};

} // namespace tarvik
