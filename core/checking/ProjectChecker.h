#pragma once

#include "checking/ProjectIssue.h"
#include "project/QvnProject.h"

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik {

class IssueList;
class PlcProfiles;
struct CompiledProgram;

/// Examines a project without running it: compiles it, compares the compiled sizes with the
/// board's memory and walks the blocks and wires for what can never work as drawn, suspicious
/// wiring and tips. Keeps nothing between calls.
class ProjectChecker {
public:
    using NameSet = std::set<std::string, std::less<>>;

    /// The findings in listing order, with the shipped catalog and profile table. Never fails.
    static std::vector<ProjectIssue> check(QvnProject project);
    /// The same with another profile table (for the compiler, the memory limits and threads).
    static std::vector<ProjectIssue> check(QvnProject project, const PlcProfiles& profiles);

    /// Variable blocks.
    static const NameSet& variableTypes();
    /// Blocks that produce values without needing inputs.
    static const NameSet& sourceTypes();
    /// Blocks whose outputs need not be used.
    static const NameSet& sinkTypes();

    /// A profile key as an integer: "+" or "-" and decimal digits only; 0 when missing, empty,
    /// unreadable or too large.
    static std::int64_t profileNumber(std::string_view key, std::string_view profile,
                                      const PlcProfiles& profiles);
    /// What the program occupies of the board's program memory: the image's bytes on
    /// own-firmware boards and the LOGO!, half of them (rounded down) elsewhere.
    static std::int64_t programSize(const CompiledProgram& program,
                                    std::string_view canonicalProfile);

    /// The compiler's errors, then its warnings, each in the compiler's order.
    static void addCompilerIssues(const CompiledProgram& program, IssueList& issues);
    /// A memory area used beyond its profile limit (profile as the project's PROFILE gives it).
    static void addMemoryIssues(const CompiledProgram& program, std::string_view profile,
                                const PlcProfiles& profiles, IssueList& issues);
};

} // namespace tarvik
