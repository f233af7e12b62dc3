// The cloud project calls of the test service.
#include "support/TestServiceState.h"

#include "Base64.h"

namespace tarvik::test {

namespace {

// Registers the HTTP calls of the cloud project library and answers them from projects kept in
// memory. Calls that need a role on one project go through the reach lambda, which takes m_lock,
// finds the project by the id in the path, checks the caller's role and runs the handler's
// callback with the lock still held. Callbacks change the Project in place, call changed() to wake
// waiting clients, and often answer with record(), whose fields depend on the viewer. The changes
// call at the end waits on the counter that changed() moves.
constexpr const char* kDevice = "Počítač";

std::string now() {
    return isoDate(std::chrono::system_clock::now());
}

// Project content is kept as base64 text, so the size in bytes comes from decoding it. Text that
// does not decode counts as 0 bytes instead of failing the call.
std::size_t decodedSize(const std::string& base64) {
    return base64DecodeStrict(base64).value_or(std::vector<std::uint8_t>{}).size();
}

/// Who may do what with a project.
enum class Access { owner, read, edit };

} // namespace

// The owner is recognised by the identity of the account object, members by their e-mail. The
// owner check comes first, so an owner who also stands in the member list still gets "owner". An
// empty result means the account has no role here, which reach() answers with 404.
std::optional<std::string> TarvikIDTestService::Project::roleOf(const Account& account) const {
    if (owner.get() == &account) {
        return "owner";
    }
    for (const auto& member : members) {
        if (member["email"] == account.email) {
            return member["role"].get<std::string>();
        }
    }
    return std::nullopt;
}

// Builds the JSON that describes a project to one viewer. The content itself is left out, with
// just its decoded size given, and the preview is reduced to a flag. Handlers that return content
// add it beside this record.
nlohmann::json TarvikIDTestService::Project::record(const Account& viewer) const {
    nlohmann::json json = {{"id", id},
                           {"name", name},
                           {"profile", "Braxo-P"},
                           {"revision", revision},
                           {"size", decodedSize(content)},
                           {"createdAt", createdAt},
                           {"updatedAt", updatedAt},
                           {"preview", !preview.empty()},
                           {"device", versions.empty() ? kDevice : versions.back().device}};
    // Unset optionals leave their key out of the JSON altogether, so a client tests for the key's
    // presence, not for null. The value is a generic parameter because the optionals hold text, a
    // flag and a number.
    const auto put = [&](const char* key, const auto& value) {
        if (value) {
            json[key] = *value;
        }
    };
    put("deletedAt", deletedAt);
    put("folder", folder);
    put("favorite", favorite);
    put("color", color);
    put("shareURL", shareURL);
    // A viewer who is not the owner also learns their role and whose project it is. An owner's own
    // record has neither key.
    if (owner.get() != &viewer) {
        put("role", roleOf(viewer));
        json["ownerName"] = owner->displayName;
    }
    return json;
}

// Saves new content as the next revision. The caller must hold m_lock and call changed()
// afterwards, as this does neither.
void TarvikIDTestService::Project::store(std::string newContent, const std::string& device) {
    content = std::move(newContent);
    updatedAt = now();
    // The increment happens inside the new entry, so the project and its latest version carry the
    // same number: at revision 3, both become 4. updatedAt and content are set beforehand because
    // the entry copies them.
    versions.push_back({++revision, updatedAt, content, device});
}

void TarvikIDTestService::routeCloud() {
    // The project of the path when the signed-in account may reach it so, else an error answer.
    const auto reach = [this](const httplib::Request& request, httplib::Response& response,
                              Access access, const auto& act) {
        SignIn* signIn = bearerSignIn(request);
        // The lock stays held while act runs, so a callback must not take m_lock again. changed()
        // and invite() take no lock themselves and can be called from it.
        const std::lock_guard lock(m_lock);
        for (const auto& project : m_projects) {
            if (project->id != request.matches[1]) {
                continue;
            }
            const std::optional<std::string> role = project->roleOf(*signIn->account);
            // The owner may do everything, a member with any role may read, and editing needs the
            // role "edit". So a "read" member asking for Access::edit is refused, as is an "edit"
            // member asking for Access::owner.
            const bool allowed = role && (*role == "owner" || access == Access::read ||
                                          (access == Access::edit && *role == "edit"));
            if (allowed) {
                return act(*project, *signIn->account);
            }
            // A member whose role is too weak gets 403. Someone with no role falls through to the
            // same 404 as for an unknown id, so the answer does not reveal that the project
            // exists.
            if (role) {
                return deny(response, {403, "forbidden", "K tomu projekt nemáš oprávnění."});
            }
        }
        deny(response, {404, "not_found", "Projekt nebyl nalezen."});
    };
    const std::string projects = "/v1/cloud/projects";
    const std::string one = projects + "/" + kID;

    // Lists the caller's own projects, either the live ones or, with trash=1, the trashed ones.
    // Projects shared by others have their own call below.
    on("GET", projects, [this](const httplib::Request& request, httplib::Response& response) {
        SignIn* signIn = bearerSignIn(request);
        const bool trash = request.get_param_value("trash") == "1";
        const std::string query = request.get_param_value("q");
        const std::lock_guard lock(m_lock);
        nlohmann::json listed = nlohmann::json::array();
        std::int64_t bytes = 0;
        std::int64_t count = 0;
        for (const auto& project : m_projects) {
            if (project->owner != signIn->account) {
                continue;
            }
            // The quota is counted before the filters, so it covers trashed projects and those the
            // query leaves out. With three projects, one of them trashed, the plain list shows two
            // while the quota says 3.
            ++count;
            bytes += std::int64_t(decodedSize(project->content));
            // One comparison serves both lists: trashed projects pass when trash is asked for,
            // live ones when it is not. A missing q is an empty string, which find() locates in
            // every name, so no query means no name filter. The search is case-sensitive.
            if (project->deletedAt.has_value() == trash &&
                project->name.find(query) != std::string::npos) {
                listed.push_back(project->record(*signIn->account));
            }
        }
        answer(response, 200,
               {{"projects", listed},
                {"quota", {{"projects", count}, {"bytes", bytes}, {"trashDays", 30}}}});
    });
    on("POST", projects, [this](const httplib::Request& request, httplib::Response& response) {
        SignIn* signIn = bearerSignIn(request);
        const nlohmann::json body = parsed(request);
        auto project = std::make_shared<Project>();
        project->owner = signIn->account;
        project->id = serviceID();
        project->name = body.value("name", "");
        project->content = body.value("content", "");
        project->createdAt = project->updatedAt = now();
        // Creation writes the first history entry by hand as revision 1; later ones come from
        // store(). Versions saved over HTTP carry the kDevice name, unlike those a test makes
        // directly.
        project->versions.push_back({1, project->createdAt, project->content, kDevice});
        // The lock is taken just before the project joins the shared list; until then no other
        // thread can see it.
        const std::lock_guard lock(m_lock);
        m_projects.push_back(project);
        changed();
        answer(response, 201, project->record(*signIn->account));
    });
    on("GET", one, [reach](const httplib::Request& request, httplib::Response& response) {
        // The callback may capture the handler's locals by reference because reach() runs it
        // before returning and does not keep it.
        reach(request, response, Access::read, [&](Project& project, const Account& viewer) {
            answer(response, 200,
                   {{"project", project.record(viewer)}, {"content", project.content}});
        });
    });
    // Saves new content if the client started from the current revision. The body is parsed before
    // reach(), so that work is done without the lock.
    on("PUT", one, [this, reach](const httplib::Request& request, httplib::Response& response) {
        const nlohmann::json body = parsed(request);
        reach(request, response, Access::edit, [&](Project& project, const Account& viewer) {
            // reach() does not look at deletedAt, so the trash is checked here. It comes before
            // the revision check, so a trashed project reports "deleted" even to a client that is
            // also out of date.
            if (project.deletedAt) {
                return deny(response, {409, "deleted", "Projekt je v koši."});
            }
            // Keeps one device from overwriting another's save. If two clients hold revision 4 and
            // the first saves, the project is at 5 and the second, still sending baseRevision 4,
            // gets a conflict. A missing baseRevision counts as -1, which no version has, as they
            // are numbered from 1.
            if (body.value("baseRevision", std::int64_t(-1)) != project.revision) {
                return deny(response, {409, "conflict", "Na serveru je novější verze."});
            }
            project.store(body.value("content", ""), kDevice);
            changed();
            answer(response, 200, project.record(viewer));
        });
    });
    // Changes the fields present in the body and keeps the others. It touches neither the revision
    // nor updatedAt, so a rename on one device does not make another device's next save conflict.
    on("PATCH", one, [this, reach](const httplib::Request& request, httplib::Response& response) {
        const nlohmann::json body = parsed(request);
        reach(request, response, Access::edit, [&](Project& project, const Account& viewer) {
            project.name = body.value("name", project.name);
            // The key must be tested first: reading a missing key of a const JSON object with []
            // is not allowed.
            if (body.contains("folder")) {
                project.folder = body["folder"].get<std::string>();
            }
            if (body.contains("favorite")) {
                project.favorite = body["favorite"].get<bool>();
            }
            if (body.contains("color")) {
                project.color = body["color"].get<std::int64_t>();
            }
            changed();
            answer(response, 200, project.record(viewer));
        });
    });
    // Without permanent=1 the project goes to the trash and can be restored; with it, the project
    // and its versions leave the list at once, whether or not it was trashed before.
    on("DELETE", one, [this, reach](const httplib::Request& request, httplib::Response& response) {
        const bool permanently = request.get_param_value("permanent") == "1";
        reach(request, response, Access::owner, [&](Project& project, const Account&) {
            if (permanently) {
                // Erasing invalidates the iterators of the loop in reach(), which works because
                // reach() returns straight after the callback. The project may be destroyed here,
                // so nothing after this line may read it.
                std::erase_if(m_projects, [&](const auto& p) { return p.get() == &project; });
            } else {
                // The time doubles as the trash mark: a set deletedAt moves the project to the
                // trash list, hides it from members' shared lists and makes saves answer 409.
                project.deletedAt = now();
            }
            changed();
            response.status = 204;
        });
    });
    // Takes the project out of the trash. A project that is not there is left as it is and the
    // call still succeeds.
    on("POST", one + "/restore",
       [this, reach](const httplib::Request& request, httplib::Response& response) {
           reach(request, response, Access::owner, [&](Project& project, const Account& viewer) {
               project.deletedAt.reset();
               changed();
               answer(response, 200, project.record(viewer));
           });
       });
    on("GET", "/v1/cloud/shared",
       [this](const httplib::Request& request, httplib::Response& response) {
           SignIn* signIn = bearerSignIn(request);
           const std::lock_guard lock(m_lock);
           nlohmann::json shared = nlohmann::json::array();
           for (const auto& project : m_projects) {
               // Trashed projects vanish from members' lists but keep their members, so restoring
               // one brings it back to them.
               if (project->owner != signIn->account && !project->deletedAt &&
                   project->roleOf(*signIn->account)) {
                   shared.push_back(project->record(*signIn->account));
               }
           }
           answer(response, 200, shared);
       });
    // Lets a member leave a project. It goes round reach() because it needs no particular role: it
    // removes entries with the caller's own e-mail and nobody else's. An unknown id or a project
    // without the caller also gives 204.
    on("DELETE", std::string("/v1/cloud/shared/") + kID,
       [this](const httplib::Request& request, httplib::Response& response) {
           SignIn* signIn = bearerSignIn(request);
           const std::lock_guard lock(m_lock);
           for (const auto& project : m_projects) {
               if (project->id == request.matches[1]) {
                   auto& members = project->members;
                   members.erase(std::remove_if(members.begin(), members.end(),
                                                [&](const nlohmann::json& m) {
                                                    return m["email"] == signIn->account->email;
                                                }),
                                 members.end());
               }
           }
           changed();
           response.status = 204;
       });
    on("GET", one + "/members",
       [reach](const httplib::Request& request, httplib::Response& response) {
           reach(request, response, Access::owner,
                 [&](Project& project, const Account&) { answer(response, 200, project.members); });
       });
    on("POST", one + "/members",
       [this, reach](const httplib::Request& request, httplib::Response& response) {
           const nlohmann::json body = parsed(request);
           reach(request, response, Access::owner, [&](Project& project, const Account&) {
               // The role defaults to "read". invite() calls changed() itself, so a second call
               // here would move the counter twice for one invitation.
               invite(project, body.value("email", ""), body.value("role", "read"));
               answer(response, 200, project.members);
           });
       });
    on("POST", one + "/members/remove",
       [this, reach](const httplib::Request& request, httplib::Response& response) {
           const std::string email = parsed(request).value("email", "");
           reach(request, response, Access::owner, [&](Project& project, const Account&) {
               auto& members = project.members;
               // An e-mail that is not in the list removes nothing, and the answer is then the
               // unchanged list.
               members.erase(
                   std::remove_if(members.begin(), members.end(),
                                  [&](const nlohmann::json& m) { return m["email"] == email; }),
                   members.end());
               changed();
               answer(response, 200, members);
           });
       });
    on("POST", one + "/share",
       [this, reach](const httplib::Request& request, httplib::Response& response) {
           reach(request, response, Access::owner, [&](Project& project, const Account& viewer) {
               // The link is built from the id, so sharing again gives the same address. It has no
               // part in the access check, which goes by roleOf() alone.
               project.shareURL = "https://www.tarvik.cz/p/" + project.id;
               changed();
               answer(response, 200, project.record(viewer));
           });
       });
    on("DELETE", one + "/share",
       [this, reach](const httplib::Request& request, httplib::Response& response) {
           reach(request, response, Access::owner, [&](Project& project, const Account& viewer) {
               project.shareURL.reset();
               changed();
               answer(response, 200, project.record(viewer));
           });
       });
    on("GET", one + "/versions",
       [reach](const httplib::Request& request, httplib::Response& response) {
           reach(request, response, Access::read, [&](Project& project, const Account&) {
               nlohmann::json versions = nlohmann::json::array();
               // Versions are appended in rising order, so walking backwards lists the newest
               // first, for example 3, 2, 1. The content is left out and fetched by the next call.
               for (auto version = project.versions.rbegin(); version != project.versions.rend();
                    ++version) {
                   versions.push_back({{"revision", version->revision},
                                       {"createdAt", version->createdAt},
                                       {"size", decodedSize(version->content)},
                                       {"device", version->device}});
               }
               answer(response, 200, versions);
           });
       });
    on("GET", one + "/versions/([0-9]+)",
       [reach](const httplib::Request& request, httplib::Response& response) {
           // The id takes the first group of the path's pattern, so the revision is the second.
           const std::int64_t revision = std::stoll(request.matches[2]);
           reach(request, response, Access::read, [&](Project& project, const Account& viewer) {
               for (const auto& version : project.versions) {
                   if (version.revision == revision) {
                       // The record describes the project as it is now; the content alone is from
                       // the older version. Asking for revision 2 of a project at 5 therefore
                       // returns "revision" 5 inside "project".
                       return answer(
                           response, 200,
                           {{"project", project.record(viewer)}, {"content", version.content}});
                   }
               }
               deny(response, {404, "not_found", "Verze nebyla nalezena."});
           });
       });
    on("PUT", one + "/preview",
       [reach](const httplib::Request& request, httplib::Response& response) {
           reach(request, response, Access::edit, [&](Project& project, const Account&) {
               // The raw request body is the image and replaces the earlier one. changed() is not
               // called, so a new preview does not wake clients waiting on the changes call.
               project.preview = request.body;
               response.status = 204;
           });
       });
    on("GET", one + "/preview",
       [reach](const httplib::Request& request, httplib::Response& response) {
           reach(request, response, Access::read, [&](Project& project, const Account&) {
               response.status = 200;
               response.set_content(project.preview, "image/png");
           });
       });
    on("GET", "/v1/cloud/changes",
       [this](const httplib::Request& request, httplib::Response& response) {
           // A request without since is how a client gets its first cursor: it returns at once
           // with changed false.
           const bool asked = request.has_param("since");
           const std::string since = request.get_param_value("since");
           // A unique_lock is needed because the wait releases m_lock while it sleeps; otherwise
           // no other call could make the change it waits for.
           std::unique_lock lock(m_lock);
           // A request at the current position waits for the next change, as a long poll.
           if (asked) {
               // With the counter at 7, since=7 waits until a change makes it 8, then answers
               // cursor "8" and changed true; if m_feedWait runs out first, it answers "7" and
               // false. since=5 returns at once with "7" and true. Cursors are compared as text
               // for equality, not for order. m_stopping ends the wait early.
               m_changes.wait_for(lock, m_feedWait, [&] {
                   return m_stopping || since != std::to_string(m_changeCounter);
               });
           }
           const std::string cursor = std::to_string(m_changeCounter);
           answer(response, 200, {{"cursor", cursor}, {"changed", asked && since != cursor}});
       });
}

} // namespace tarvik::test
