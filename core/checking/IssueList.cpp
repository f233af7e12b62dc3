/*
 * Collects findings and gives each an id drawn from one random engine owned by the list.
 */
#include "checking/IssueList.h"

#include "Uuid.h"

namespace tarvik {

namespace {

std::mt19937_64 seededEngine() {
    // Four draws fill the seed, since a single one would give the 64-bit engine far fewer possible
    // starting states.
    std::random_device random;
    std::seed_seq seed{random(), random(), random(), random()};
    return std::mt19937_64(seed);
}

} // namespace

IssueList::IssueList() : m_ids(seededEngine()) {}

void IssueList::add(ProjectIssue::Severity severity, std::string title, std::string detail,
                    std::string advice) {
    // Drawing the id advances m_ids, so findings of one list get successive values.
    m_issues.push_back(ProjectIssue{.id = newUuidText(m_ids),
                                    .severity = severity,
                                    .title = std::move(title),
                                    .detail = std::move(detail),
                                    .advice = std::move(advice),
                                    .moduleID = std::nullopt,
                                    .page = std::nullopt});
}

void IssueList::add(ProjectIssue::Severity severity, std::string title, std::string detail,
                    std::string advice, const QvnModule& block) {
    // The finding just appended is the last one, so back() is the one to complete.
    add(severity, std::move(title), std::move(detail), std::move(advice));
    m_issues.back().moduleID = block.id();
    m_issues.back().page = block.page();
}

} // namespace tarvik
