#pragma once

#include "cloud/CloudPlace.h"
#include "service/CloudRecords.h"

#include <QString>

#include <chrono>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace tarvik {

/// The library's lists that the places of the cloud window show.
struct CloudLists {
    const std::vector<TarvikIDClient::CloudProject>& projects;
    const std::vector<TarvikIDClient::CloudProject>& trash;
    const std::vector<TarvikIDClient::CloudProject>& shared;
    /// The ids of the server's search hits; none while no search runs.
    const std::optional<std::set<std::string>>& found;
};

/// The folded names and profiles of the listed projects, refreshed once per listing rather
/// than once per redraw; a project it does not know yet is folded when it is looked at.
class CloudSearchIndex {
public:
    /// Folds what is new or renamed in the lists and forgets projects no longer listed.
    void update(const CloudLists& lists);
    /// Whether the project's name or profile contains the folded text.
    bool matches(const TarvikIDClient::CloudProject& project, const std::string& folded) const;

private:
    struct Folded {
        std::string name;
        std::string profile;
        std::string foldedName;
        std::string foldedProfile;
    };
    std::unordered_map<std::string, Folded> m_folded;
};

/// The text without spaces of every kind and tabs at either end; line breaks stay.
QString trimmedHorizontally(const QString& text);

/// What the table or the grid lists for the place (none lists as all) and the search text.
/// The recent place keeps what was opened, else changed, less than 14 days before now.
std::vector<TarvikIDClient::CloudProject> shownProjects(const CloudLists& lists,
                                                        const std::optional<CloudPlace>& place,
                                                        const QString& search,
                                                        std::chrono::system_clock::time_point now,
                                                        const CloudSearchIndex& index);

/// Latest opening (else change) first; equal keys keep their order.
void sortByRecentUse(std::vector<TarvikIDClient::CloudProject>& projects);

/// The projects whose id is in the set, in the list's order.
std::vector<TarvikIDClient::CloudProject>
projectsWithIDs(const std::vector<TarvikIDClient::CloudProject>& projects,
                const std::set<std::string>& ids);

/// The folder path with blanks around each level and empty levels removed.
QString normalizedFolderPath(const QString& text);

} // namespace tarvik
