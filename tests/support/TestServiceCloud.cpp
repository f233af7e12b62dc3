// The cloud project calls of the test service.
#include "support/TestServiceState.h"

#include "Base64.h"

namespace tarvik::test {

namespace {

constexpr const char* kID = "([0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12})";

nlohmann::json parsed(const httplib::Request& request) {
    return nlohmann::json::parse(request.body, nullptr, false);
}

std::string now() {
    return isoDate(std::chrono::system_clock::now());
}

} // namespace

nlohmann::json TarvikIDTestService::Project::record() const {
    nlohmann::json json = {
        {"id", id},
        {"name", name},
        {"profile", "Braxo-P"},
        {"revision", revision},
        {"size", base64DecodeStrict(content).value_or(std::vector<std::uint8_t>{}).size()},
        {"createdAt", createdAt},
        {"updatedAt", updatedAt},
        {"preview", !preview.empty()},
        {"device", "Počítač"}};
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
    return json;
}

void TarvikIDTestService::routeCloud() {
    // The account's own project with the id of the path, or a 404 answer.
    const auto own = [this](const httplib::Request& request, httplib::Response& response,
                            const auto& act) {
        SignIn* signIn = bearerSignIn(request);
        const std::lock_guard lock(m_lock);
        for (const auto& project : m_projects) {
            if (project->id == request.matches[1] && project->owner == signIn->account) {
                return act(*project);
            }
        }
        deny(response, {404, "not_found", "Projekt nebyl nalezen."});
    };
    const std::string projects = "/v1/cloud/projects";
    const std::string one = projects + "/" + kID;

    on("GET", projects, [this](const httplib::Request& request, httplib::Response& response) {
        SignIn* signIn = bearerSignIn(request);
        const bool trash = request.get_param_value("trash") == "1";
        const std::string query = request.get_param_value("q");
        const std::lock_guard lock(m_lock);
        nlohmann::json listed = nlohmann::json::array();
        std::int64_t bytes = 0;
        for (const auto& project : m_projects) {
            if (project->owner != signIn->account) {
                continue;
            }
            bytes += project->record()["size"].get<std::int64_t>();
            if (project->deletedAt.has_value() == trash &&
                project->name.find(query) != std::string::npos) {
                listed.push_back(project->record());
            }
        }
        answer(response, 200,
               {{"projects", listed},
                {"quota", {{"projects", m_projects.size()}, {"bytes", bytes}, {"trashDays", 30}}}});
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
        project->versions.push_back({1, project->createdAt, project->content});
        const std::lock_guard lock(m_lock);
        m_projects.push_back(project);
        ++m_changeCounter;
        answer(response, 201, project->record());
    });
    on("GET", one, [own](const httplib::Request& request, httplib::Response& response) {
        own(request, response, [&](Project& project) {
            answer(response, 200, {{"project", project.record()}, {"content", project.content}});
        });
    });
    on("PUT", one, [this, own](const httplib::Request& request, httplib::Response& response) {
        const nlohmann::json body = parsed(request);
        own(request, response, [&](Project& project) {
            if (project.deletedAt) {
                return deny(response, {409, "deleted", "Projekt je v koši."});
            }
            if (body.value("baseRevision", std::int64_t(-1)) != project.revision) {
                return deny(response, {409, "conflict", "Na serveru je novější verze."});
            }
            project.content = body.value("content", "");
            project.updatedAt = now();
            project.versions.push_back({++project.revision, project.updatedAt, project.content});
            ++m_changeCounter;
            answer(response, 200, project.record());
        });
    });
    on("PATCH", one, [this, own](const httplib::Request& request, httplib::Response& response) {
        const nlohmann::json body = parsed(request);
        own(request, response, [&](Project& project) {
            project.name = body.value("name", project.name);
            if (body.contains("folder")) {
                project.folder = body["folder"].get<std::string>();
            }
            if (body.contains("favorite")) {
                project.favorite = body["favorite"].get<bool>();
            }
            if (body.contains("color")) {
                project.color = body["color"].get<std::int64_t>();
            }
            ++m_changeCounter;
            answer(response, 200, project.record());
        });
    });
    on("DELETE", one, [this, own](const httplib::Request& request, httplib::Response& response) {
        const bool permanently = request.get_param_value("permanent") == "1";
        own(request, response, [&](Project& project) {
            if (permanently) {
                std::erase_if(m_projects, [&](const auto& p) { return p.get() == &project; });
            } else {
                project.deletedAt = now();
            }
            ++m_changeCounter;
            response.status = 204;
        });
    });
    on("POST", one + "/restore",
       [this, own](const httplib::Request& request, httplib::Response& response) {
           own(request, response, [&](Project& project) {
               project.deletedAt.reset();
               ++m_changeCounter;
               answer(response, 200, project.record());
           });
       });
    on("GET", "/v1/cloud/shared",
       [this](const httplib::Request& request, httplib::Response& response) {
           SignIn* signIn = bearerSignIn(request);
           const std::lock_guard lock(m_lock);
           nlohmann::json shared = nlohmann::json::array();
           for (const auto& project : m_projects) {
               for (const auto& member : project->members) {
                   if (member["email"] == signIn->account->email) {
                       nlohmann::json record = project->record();
                       record["role"] = member["role"];
                       record["ownerName"] = project->owner->displayName;
                       shared.push_back(record);
                   }
               }
           }
           answer(response, 200, shared);
       });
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
           response.status = 204;
       });
    on("GET", one + "/members",
       [own](const httplib::Request& request, httplib::Response& response) {
           own(request, response,
               [&](Project& project) { answer(response, 200, project.members); });
       });
    on("POST", one + "/members",
       [this, own](const httplib::Request& request, httplib::Response& response) {
           const nlohmann::json body = parsed(request);
           own(request, response, [&](Project& project) {
               const std::string email = body.value("email", "");
               const bool active = std::ranges::any_of(
                   m_accounts, [&](const auto& account) { return account->email == email; });
               project.members.push_back({{"email", email},
                                          {"role", body.value("role", "read")},
                                          {"active", active},
                                          {"invitedAt", now()}});
               answer(response, 200, project.members);
           });
       });
    on("POST", one + "/members/remove",
       [own](const httplib::Request& request, httplib::Response& response) {
           const std::string email = parsed(request).value("email", "");
           own(request, response, [&](Project& project) {
               auto& members = project.members;
               members.erase(
                   std::remove_if(members.begin(), members.end(),
                                  [&](const nlohmann::json& m) { return m["email"] == email; }),
                   members.end());
               answer(response, 200, members);
           });
       });
    on("POST", one + "/share", [own](const httplib::Request& request, httplib::Response& response) {
        own(request, response, [&](Project& project) {
            project.shareURL = "https://www.tarvik.cz/p/" + project.id;
            answer(response, 200, project.record());
        });
    });
    on("DELETE", one + "/share",
       [own](const httplib::Request& request, httplib::Response& response) {
           own(request, response, [&](Project& project) {
               project.shareURL.reset();
               answer(response, 200, project.record());
           });
       });
    on("GET", one + "/versions",
       [own](const httplib::Request& request, httplib::Response& response) {
           own(request, response, [&](Project& project) {
               nlohmann::json versions = nlohmann::json::array();
               for (const auto& version : project.versions) {
                   versions.push_back({{"revision", version.revision},
                                       {"createdAt", version.createdAt},
                                       {"size", version.content.size()}});
               }
               answer(response, 200, versions);
           });
       });
    on("GET", one + "/versions/([0-9]+)",
       [own](const httplib::Request& request, httplib::Response& response) {
           const std::int64_t revision = std::stoll(request.matches[2]);
           own(request, response, [&](Project& project) {
               for (const auto& version : project.versions) {
                   if (version.revision == revision) {
                       nlohmann::json record = project.record();
                       return answer(response, 200,
                                     {{"project", record}, {"content", version.content}});
                   }
               }
               deny(response, {404, "not_found", "Verze nebyla nalezena."});
           });
       });
    on("PUT", one + "/preview",
       [own](const httplib::Request& request, httplib::Response& response) {
           own(request, response, [&](Project& project) {
               project.preview = request.body;
               response.status = 204;
           });
       });
    on("GET", one + "/preview",
       [own](const httplib::Request& request, httplib::Response& response) {
           own(request, response, [&](Project& project) {
               response.status = 200;
               response.set_content(project.preview, "image/png");
           });
       });
    on("GET", "/v1/cloud/changes",
       [this](const httplib::Request& request, httplib::Response& response) {
           const std::lock_guard lock(m_lock);
           const std::string cursor = std::to_string(m_changeCounter);
           const bool asked = request.has_param("since");
           answer(response, 200,
                  {{"cursor", cursor},
                   {"changed", asked && request.get_param_value("since") != cursor}});
       });
}

} // namespace tarvik::test
