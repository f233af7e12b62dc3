#pragma once

#include <string>
#include <vector>

namespace tarvik {

/// The notes of one conversion between the visualisation and the older SCADA program Kalmet,
/// either way.
struct OrvaneImportReport {
    /// Czech lines for the user, in the order of their cause.
    std::vector<std::string> lines;
    /// Export: elements turned into components; import: components turned into elements.
    int converted = 0;
    /// Export: elements left out; import: components and scripts not turned into elements.
    int skipped = 0;
    /// Export: whether its files were produced; every import report has it set.
    bool written = false;

    /// A report of nothing exported, with one note.
    static OrvaneImportReport nothingWritten(std::string note) {
        return {{std::move(note)}, 0, 0, false};
    }

    bool operator==(const OrvaneImportReport&) const = default;
};

} // namespace tarvik
