#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tarvik {

/// One finding of the project check: how grave it is, what was found and what to do, and the
/// block it belongs to. Fixed once made.
struct ProjectIssue {
    /// Ordered by gravity: errors first.
    enum class Severity {
        /// The program cannot be compiled, uploaded or run as drawn.
        error = 0,
        /// A suspicious wiring or setting.
        warning = 1,
        /// A tip.
        info = 2,
    };

    /// A severity from its number; none for anything but 0, 1 and 2.
    static std::optional<Severity> severityFromRaw(int raw);

    /// A fresh random identifier per finding.
    std::string id;
    Severity severity = Severity::info;
    std::string title;
    std::string detail;
    std::string advice;
    /// The block's integer ID (0 when it has none); none for findings about the whole project.
    std::optional<std::int64_t> moduleID;
    /// The block's PAGE (empty when it has none); none when no block is named.
    std::optional<std::string> page;

    /// Listing order: severity, then page (a missing one as empty), then title, texts compared
    /// by code points after NFC normalisation.
    static bool areInOrder(const ProjectIssue& a, const ProjectIssue& b);
    /// Sorts by areInOrder; findings equal in all three keys keep their order.
    static void sort(std::vector<ProjectIssue>& issues);
};

} // namespace tarvik
