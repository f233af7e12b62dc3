/*
 * Checks how findings are ranked for display: the number behind each severity, and the order that
 * ProjectIssue::sort gives a mixed list. The sort test labels every finding with a unique id,
 * sorts by the other fields, and compares the resulting ids, so a failure shows which finding
 * moved.
 */
#include "checking/ProjectIssue.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tarvik {
namespace {

using Severity = ProjectIssue::Severity;

ProjectIssue issue(Severity severity, std::optional<std::string> page, std::string title,
                   std::string id) {
    ProjectIssue made;
    made.id = std::move(id);
    made.severity = severity;
    made.title = std::move(title);
    made.page = std::move(page);
    return made;
}

TEST(ProjectIssueTest, SeveritiesExistForTheirThreeNumbersOnly) {
    EXPECT_EQ(ProjectIssue::severityFromRaw(0), Severity::error);
    EXPECT_EQ(ProjectIssue::severityFromRaw(1), Severity::warning);
    EXPECT_EQ(ProjectIssue::severityFromRaw(2), Severity::info);
    EXPECT_EQ(ProjectIssue::severityFromRaw(3), std::nullopt);
    EXPECT_EQ(ProjectIssue::severityFromRaw(-1), std::nullopt);
    // Errors compare smallest, which is why an ascending sort puts them first.
    EXPECT_LT(Severity::error, Severity::warning);
    EXPECT_LT(Severity::warning, Severity::info);
}

TEST(ProjectIssueTest, FindingsSortBySeverityPageAndTitleAndKeepTheirOrderOtherwise) {
    // Both strings display as the same letter but differ in bytes, two against three. A plain byte
    // comparison would treat them as different pages and put the decomposed one before "Lb".
    const std::string composed = "\xC3\xA1";    // á
    const std::string decomposed = "a\xCC\x81"; // a + combining acute
    // The list is shuffled on purpose. "compile 1" and "compile 2" have equal keys, so only a
    // stable sort keeps them in order. A missing page and an empty one must also tie: "block on
    // empty page" then goes before "compile 1" by title, B before C.
    std::vector<ProjectIssue> issues = {
        issue(Severity::info, "A", "t", "info"),
        issue(Severity::warning, "B", "t", "warning B"),
        issue(Severity::warning, std::nullopt, "z", "warning without page"),
        issue(Severity::error, "Z", "a", "error Z"),
        issue(Severity::warning, "B", "s", "warning B s"),
        issue(Severity::error, std::nullopt, "Chyba při kompilaci", "compile 1"),
        issue(Severity::error, std::nullopt, "Blok nejde v tomto PLC použít", "block 1"),
        issue(Severity::error, std::nullopt, "Chyba při kompilaci", "compile 2"),
        issue(Severity::error, "", "Blok nejde v tomto PLC použít", "block on empty page"),
        issue(Severity::info, "L" + decomposed, "t", "decomposed 1"),
        issue(Severity::info, "L" + composed, "t", "composed"),
        issue(Severity::info, "L" + decomposed, "t", "decomposed 2"),
        issue(Severity::info, "Lb", "t", "Lb"),
        issue(Severity::info, "Q", "„" + decomposed + "“", "quoted decomposed"),
        issue(Severity::info, "Q", "„b“ ř", "quoted b"),
        issue(Severity::info, "Q", "„" + composed + "“", "quoted composed"),
    };
    ProjectIssue::sort(issues);
    std::vector<std::string> ids;
    for (const ProjectIssue& sorted : issues) {
        ids.push_back(sorted.id);
    }
    // "á" (U+00E1) orders after "b"; both spellings are one page and keep their order.
    const std::vector<std::string> expected = {
        "block 1",
        "block on empty page",
        "compile 1",
        "compile 2",
        "error Z",
        "warning without page",
        "warning B s",
        "warning B",
        "info",
        "Lb",
        "decomposed 1",
        "composed",
        "decomposed 2",
        "quoted b",
        "quoted decomposed",
        "quoted composed",
    };
    EXPECT_EQ(ids, expected);
    // The first pair differs only in title. The second pair ties, and a tie must give false,
    // because a sort needs a strict ordering.
    EXPECT_TRUE(ProjectIssue::areInOrder(issues[0], issues[2]));
    EXPECT_FALSE(ProjectIssue::areInOrder(issues[2], issues[3])) << "equal keys";
}

} // namespace
} // namespace tarvik
