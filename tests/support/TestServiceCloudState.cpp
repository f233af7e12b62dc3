// What a test does to the cloud libraries of the test service directly, as another device or
// the service's web pages would.
#include "support/TestServiceState.h"

#include "Base64.h"

#include <stdexcept>

namespace tarvik::test {

namespace {

// Lets a test change and inspect the cloud projects directly, without HTTP, so that a client under
// test meets changes it did not make. The public methods take m_lock, while the helpers changed(),
// invite() and projectWithID() expect the caller to hold it. Changes to projects end in changed(),
// which moves the counter and wakes the long polls of the changes call. Content passes in and out
// as bytes and is stored as base64, as the HTTP calls keep it.
constexpr const char* kElsewhere = "Jiné zařízení";

std::string encoded(const std::vector<std::uint8_t>& content) {
    return base64Encode(std::span<const std::uint8_t>(content));
}

} // namespace

// The caller must hold m_lock: waiting polls read the counter under it, so a change cannot slip in
// between their check and their sleep. All waiters are woken because several clients may be
// polling, and each compares the counter with its own cursor.
void TarvikIDTestService::changed() {
    ++m_changeCounter;
    m_changes.notify_all();
}

void TarvikIDTestService::invite(Project& project, const std::string& email,
                                 const std::string& role) {
    // Inviting someone already in the list changes their role and keeps the rest of the entry, so
    // an e-mail is not listed twice.
    for (auto& member : project.members) {
        if (member["email"] == email) {
            member["role"] = role;
            changed();
            return;
        }
    }
    // Records whether an account with this e-mail exists at the time of the invitation.
    const bool active = std::ranges::any_of(
        m_accounts, [&](const auto& account) { return account->email == email; });
    project.members.push_back({{"email", email},
                               {"role", role},
                               {"active", active},
                               {"invitedAt", isoDate(std::chrono::system_clock::now())}});
    changed();
}

// An unknown id throws, so a mistake in a test shows at once. The reference is good while the
// caller holds m_lock and the project stays in the list.
TarvikIDTestService::Project& TarvikIDTestService::projectWithID(const std::string& id) const {
    for (const auto& project : m_projects) {
        if (project->id == id) {
            return *project;
        }
    }
    throw std::invalid_argument("the test service holds no project " + id);
}

std::string TarvikIDTestService::addProject(const std::string& ownerEmail, const std::string& name,
                                            const std::vector<std::uint8_t>& content) {
    const std::lock_guard lock(m_lock);
    const auto owner = std::ranges::find_if(
        m_accounts, [&](const auto& account) { return account->email == ownerEmail; });
    if (owner == m_accounts.end()) {
        throw std::invalid_argument("the test service has no account " + ownerEmail);
    }
    // Mirrors creation over HTTP, down to the first history entry with revision 1, but under the
    // other device's name.
    auto project = std::make_shared<Project>();
    project->owner = *owner;
    project->id = serviceID();
    project->name = name;
    project->content = encoded(content);
    project->createdAt = project->updatedAt = isoDate(std::chrono::system_clock::now());
    project->versions.push_back({1, project->createdAt, project->content, kElsewhere});
    m_projects.push_back(project);
    changed();
    return project->id;
}

// The save raises the revision, so a client that still sends the earlier one as baseRevision gets
// a conflict.
void TarvikIDTestService::saveFromElsewhere(const std::string& id,
                                            const std::vector<std::uint8_t>& content) {
    const std::lock_guard lock(m_lock);
    projectWithID(id).store(encoded(content), kElsewhere);
    changed();
}

// The revision stays the same, so this reaches clients through the change counter and the record,
// not as a save conflict.
void TarvikIDTestService::renameFromElsewhere(const std::string& id, const std::string& name) {
    const std::lock_guard lock(m_lock);
    projectWithID(id).name = name;
    changed();
}

void TarvikIDTestService::trashFromElsewhere(const std::string& id) {
    const std::lock_guard lock(m_lock);
    projectWithID(id).deletedAt = isoDate(std::chrono::system_clock::now());
    changed();
}

void TarvikIDTestService::eraseFromElsewhere(const std::string& id) {
    const std::lock_guard lock(m_lock);
    // Looking the project up first makes an unknown id throw instead of erasing nothing. The
    // reference serves for its address and must not be read after the erase.
    const Project& project = projectWithID(id);
    std::erase_if(m_projects, [&](const auto& p) { return p.get() == &project; });
    changed();
}

void TarvikIDTestService::shareFromElsewhere(const std::string& id, const std::string& email,
                                             const std::string& role) {
    const std::lock_guard lock(m_lock);
    // There is no changed() here because invite() has already called it.
    invite(projectWithID(id), email, role);
}

// Returns a copy that a test can examine after the lock is released. An unknown id gives an empty
// result rather than an exception, so a test can check that a project was erased.
std::optional<TarvikIDTestService::CloudState>
TarvikIDTestService::project(const std::string& id) const {
    const std::lock_guard lock(m_lock);
    for (const auto& project : m_projects) {
        if (project->id != id) {
            continue;
        }
        CloudState state{
            .id = project->id,
            .name = project->name,
            .ownerEmail = project->owner->email,
            .revision = project->revision,
            .content = base64DecodeStrict(project->content).value_or(std::vector<std::uint8_t>{}),
            .trashed = project->deletedAt.has_value(),
            .shareURL = project->shareURL,
            .preview = {project->preview.begin(), project->preview.end()},
            .revisions = {},
            .members = project->members};
        // Revisions are listed newest first, in the same order as the versions call.
        for (auto version = project->versions.rbegin(); version != project->versions.rend();
             ++version) {
            state.revisions.push_back(version->revision);
        }
        return state;
    }
    return std::nullopt;
}

// Trashed projects are included, in the order they were added. An unknown e-mail gives an empty
// list.
std::vector<std::string> TarvikIDTestService::projectsOf(const std::string& ownerEmail) const {
    const std::lock_guard lock(m_lock);
    std::vector<std::string> ids;
    for (const auto& project : m_projects) {
        if (project->owner->email == ownerEmail) {
            ids.push_back(project->id);
        }
    }
    return ids;
}

std::int64_t TarvikIDTestService::changeCounter() const {
    const std::lock_guard lock(m_lock);
    return m_changeCounter;
}

// Applies to polls that start afterwards; one already waiting keeps the deadline it began with.
void TarvikIDTestService::setFeedWait(std::chrono::milliseconds wait) {
    const std::lock_guard lock(m_lock);
    m_feedWait = wait;
}

} // namespace tarvik::test
