#pragma once

#include "checking/ProjectIssue.h"
#include "project/QvnModule.h"

#include <random>
#include <string>
#include <vector>

namespace tarvik {

/// The findings of one check in the order they were made, each with a fresh id.
class IssueList {
public:
    /// Seeds the ids of this check's findings once from the system.
    IssueList();

    /// A finding about the whole project.
    void add(ProjectIssue::Severity severity, std::string title, std::string detail,
             std::string advice);
    /// A finding about a block: its ID (0 when missing) and PAGE (empty when missing).
    void add(ProjectIssue::Severity severity, std::string title, std::string detail,
             std::string advice, const QvnModule& block);

    const std::vector<ProjectIssue>& issues() const { return m_issues; }
    /// The findings, leaving the list empty.
    std::vector<ProjectIssue> take() { return std::move(m_issues); }

private:
    std::mt19937_64 m_ids;
    std::vector<ProjectIssue> m_issues;
};

} // namespace tarvik
