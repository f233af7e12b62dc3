// Who may see a cloud project: its public link and the people invited to it.
#include "cloud/CloudLibrary.h"

#include "cloud/CloudServiceCall.h"
#include "service/CloudRecords.h"

namespace tarvik {

// Changes and reads the sharing of a project through service calls that return at once and answer
// by callback. The two link operations get the changed project back, merge it into the library's
// lists with upsert and pass failures to reportFailure. The three member operations hand the whole
// outcome to the caller and touch no library state.
void CloudLibrary::createShareLink(const ProjectID& id,
                                   std::function<void(std::optional<QString>)> done) {
    serviceCall<Project>(
        [id](const TarvikIDClient& client, const TarvikIDCredential& credential,
             std::stop_token stop) { return client.createShareLink(id, credential, stop); },
        [this, done](Outcome<Project> outcome) {
            if (!outcome.ok()) {
                reportFailure(outcome.error);
                done(std::nullopt);
                return;
            }
            // The lists are brought up to date before `done` runs, so the callback already sees
            // the changed project there.
            upsert(*outcome.value);
            const auto& link = outcome.value->shareURL;
            // An answer without a link also gives none, so the caller cannot tell it from a
            // failure by this value alone.
            done(link ? std::optional(QString::fromStdString(*link)) : std::nullopt);
        });
}

// `done` may be empty and runs after success and failure alike; it carries no result, so a failure
// shows only through reportFailure.
void CloudLibrary::revokeShareLink(const ProjectID& id, std::function<void()> done) {
    serviceCall<Project>(
        [id](const TarvikIDClient& client, const TarvikIDCredential& credential,
             std::stop_token stop) { return client.revokeShareLink(id, credential, stop); },
        [this, done](Outcome<Project> outcome) {
            if (outcome.ok()) {
                upsert(*outcome.value);
            } else {
                reportFailure(outcome.error);
            }
            if (done) {
                done();
            }
        });
}

// The outcome reaches `done` unchanged, failures included; nothing goes to reportFailure, so the
// caller has to show the error.
void CloudLibrary::members(const ProjectID& id, MembersCallback done) {
    serviceCall<std::vector<Member>>(
        [id](const TarvikIDClient& client, const TarvikIDCredential& credential,
             std::stop_token stop) { return client.listMembers(id, credential, stop); },
        std::move(done));
}

void CloudLibrary::addMember(const ProjectID& id, const QString& email, bool edit,
                             MembersCallback done) {
    // The address and the role ("edit" when `edit` is true, otherwise "read") are captured as own
    // strings, because the work can run after the caller's arguments are gone.
    serviceCall<std::vector<Member>>(
        [id, email = email.toStdString(), role = std::string(edit ? "edit" : "read")](
            const TarvikIDClient& client, const TarvikIDCredential& credential,
            std::stop_token stop) { return client.addMember(id, email, role, credential, stop); },
        std::move(done));
}

// Answers with a member list like members and addMember, so one callback can serve all three.
void CloudLibrary::removeMember(const ProjectID& id, const QString& email, MembersCallback done) {
    serviceCall<std::vector<Member>>(
        [id, email = email.toStdString()](
            const TarvikIDClient& client, const TarvikIDCredential& credential,
            std::stop_token stop) { return client.removeMember(id, email, credential, stop); },
        std::move(done));
}

} // namespace tarvik
