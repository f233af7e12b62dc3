/*
 * Works out which projects the cloud window lists. The place picks one of the library's lists or
 * filters the own projects, then the search text narrows that result without reordering it.
 * Searching goes through CloudSearchIndex: update stores the folded names and profiles once per
 * listing, and shownProjects only reads them. CloudLists holds references, so the library's lists
 * must outlive each call, while every returned vector is a copy the caller may change.
 */
#include "cloud/CloudShownProjects.h"

#include "cloud/CloudSearchFold.h"

#include <QStringList>

#include <algorithm>

namespace tarvik {

namespace {

using Project = TarvikIDClient::CloudProject;

// 14 days of 86,400 seconds. The comparison with it is strict, so a project used exactly 14 days
// ago is already left out.
constexpr std::chrono::seconds recentSpan{1'209'600};

// The opening date wins even over a later change: opened on the 1st and changed on the 5th counts
// as the 1st. The change date only stands in for a project without an opening date.
ServiceDate recentUse(const Project& project) {
    return project.openedAt.value_or(project.updatedAt);
}

// The separator category covers the no-break space and the other Unicode spaces as well. Line
// breaks are control characters in Unicode, so they do not count.
bool isHorizontalSpace(QChar c) {
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

// A folder includes its subfolders. The character after the prefix must be a slash, so "A/B" takes
// in "A/B/C" but not "A/Bc". A project without a folder counts as having an empty path.
bool inFolder(const Project& project, const QString& path) {
    const QString folder = QString::fromStdString(project.folder.value_or(std::string()));
    return folder == path || (folder.startsWith(path) && folder.size() > path.size() &&
                              folder.at(path.size()) == u'/');
}

std::vector<Project> byPlace(const CloudLists& lists, const std::optional<CloudPlace>& place,
                             std::chrono::system_clock::time_point now) {
    using Kind = CloudPlace::Kind;
    std::vector<Project> shown;
    // Without a place the switch takes the branch for all, so the folder branch can read
    // place->path without a check.
    switch (place ? place->kind : Kind::all) {
    case Kind::all:
        return lists.projects;
    case Kind::sharedWithMe:
        return lists.shared;
    case Kind::trash:
        return lists.trash;
    case Kind::recent:
        std::ranges::copy_if(lists.projects, std::back_inserter(shown),
                             [&](const Project& p) { return now - recentUse(p) < recentSpan; });
        sortByRecentUse(shown);
        return shown;
    case Kind::favorites:
        std::ranges::copy_if(lists.projects, std::back_inserter(shown),
                             [](const Project& p) { return p.favorite.value_or(false); });
        return shown;
    case Kind::folder:
        std::ranges::copy_if(lists.projects, std::back_inserter(shown),
                             [&](const Project& p) { return inFolder(p, place->path); });
        return shown;
    }
    return shown;
}

} // namespace

void CloudSearchIndex::update(const CloudLists& lists) {
    // Built as a new map, so that projects in none of the three lists drop out when it replaces
    // the old one.
    std::unordered_map<std::string, Folded> next;
    for (const auto* list : {&lists.projects, &lists.trash, &lists.shared}) {
        for (const Project& project : *list) {
            auto known = m_folded.find(project.id);
            if (known != m_folded.end() && known->second.name == project.name &&
                known->second.profile == project.profile) {
                // Moving out of the old entry saves folding again and is harmless, as m_folded is
                // replaced as a whole below.
                next.insert_or_assign(project.id, std::move(known->second));
            } else {
                next.insert_or_assign(project.id, Folded{project.name, project.profile,
                                                         foldedForSearch(project.name),
                                                         foldedForSearch(project.profile)});
            }
        }
    }
    m_folded = std::move(next);
}

// A stored entry counts only while its name and profile equal the project's. One renamed since the
// last update is therefore folded here and not found under its old name.
bool CloudSearchIndex::matches(const Project& project, const std::string& folded) const {
    const auto known = m_folded.find(project.id);
    if (known != m_folded.end() && known->second.name == project.name &&
        known->second.profile == project.profile) {
        return known->second.foldedName.find(folded) != std::string::npos ||
               known->second.foldedProfile.find(folded) != std::string::npos;
    }
    return foldedForSearch(project.name).find(folded) != std::string::npos ||
           foldedForSearch(project.profile).find(folded) != std::string::npos;
}

// Example: a tab, a space, "a b" and a space make six characters; start stops at 2 and end at 5,
// which leaves "a b". In a text of blanks alone start meets end, and the result is empty.
QString trimmedHorizontally(const QString& text) {
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isHorizontalSpace(text.at(start))) {
        ++start;
    }
    while (end > start && isHorizontalSpace(text.at(end - 1))) {
        --end;
    }
    return text.mid(start, end - start);
}

std::vector<Project> shownProjects(const CloudLists& lists, const std::optional<CloudPlace>& place,
                                   const QString& search, std::chrono::system_clock::time_point now,
                                   const CloudSearchIndex& index) {
    std::vector<Project> shown = byPlace(lists, place, now);
    const QString wanted = trimmedHorizontally(search);
    if (wanted.isEmpty()) {
        return shown;
    }
    const std::string folded = foldedForSearch(wanted.toStdString());
    // A hit of the server keeps a project even when neither its name nor its profile matches here.
    // Hits outside the chosen place add nothing, since this step only removes.
    std::erase_if(shown, [&](const Project& project) {
        return !index.matches(project, folded) &&
               !(lists.found && lists.found->contains(project.id));
    });
    return shown;
}

void sortByRecentUse(std::vector<Project>& projects) {
    std::ranges::stable_sort(
        projects, [](const Project& a, const Project& b) { return recentUse(a) > recentUse(b); });
}

std::vector<Project> projectsWithIDs(const std::vector<Project>& projects,
                                     const std::set<std::string>& ids) {
    std::vector<Project> chosen;
    std::ranges::copy_if(projects, std::back_inserter(chosen),
                         [&](const Project& p) { return ids.contains(p.id); });
    return chosen;
}

// Example: " Plans / /Roof/" becomes "Plans/Roof". Splitting drops only the pieces with no
// characters at all, so a level made of blanks has to be tested again after trimming. The result
// has no slash at either end, the form inFolder needs for its comparison.
QString normalizedFolderPath(const QString& text) {
    QStringList levels;
    for (const QString& written : text.split(u'/', Qt::SkipEmptyParts)) {
        const QString level = trimmedHorizontally(written);
        if (!level.isEmpty()) {
            levels.append(level);
        }
    }
    return levels.join(u'/');
}

} // namespace tarvik
