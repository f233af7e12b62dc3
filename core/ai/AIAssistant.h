#pragma once

#include "ai/GeminiClient.h"
#include "ai/ProjectPlan.h"
#include "ai/ProjectPlanSet.h"

#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik {

class GeminiUsage;
class QvnProject;

/// Turns one request of the chat into one or two model requests: a plan checked on a scratch
/// project with one correction request, or a plain answer. Never changes the user's project.
class AIAssistant {
public:
    enum class Mode { build, edit, ask, help };
    enum class Scope { page, project };

    struct Answer {
        std::string text;
        std::optional<ProjectPlan> plan;
        std::vector<std::string> problems;
        std::vector<std::string> notes;
        int requests = 1;
        std::string model;
        std::optional<std::string> editPage;
        std::optional<ProjectPlanSet> projectPlan;
        bool newProject = false;
    };

    struct Check {
        std::vector<std::string> problems;
        std::vector<std::string> notes;
    };

    /// The model that answered last, shared by the copies of one assistant.
    struct ModelBox {
        std::optional<std::string> model;
    };

    static std::optional<Mode> mode(std::string_view text);
    static std::optional<Scope> scope(std::string_view text);

    /// A stop request ends the model request under way.
    explicit AIAssistant(GeminiClient client, GeminiUsage* usage = nullptr,
                         std::stop_token stop = {});

    static constexpr std::string_view reviewRequest = "Rozeber můj projekt.";

    /// Answers one request; throws the model client's failures, and Failure::badResponse when
    /// the first plan cannot be read.
    Answer send(const std::string& request, Mode mode, QvnProject& project,
                const std::vector<GeminiClient::Turn>& history,
                const std::optional<std::string>& page, Scope scope) const;
    /// One model request, pinned to the model that answered before.
    GeminiClient::Reply complete(const std::string& system,
                                 const std::vector<GeminiClient::Turn>& turns, bool json) const;
    /// Builds the plan on a new project of the profile and compiles it: the size and name
    /// limits first (skipping the build), then builder, compiler and board pin problems.
    static Check check(const ProjectPlan& plan, const std::string& profile,
                       const std::optional<std::string>& request);

    /// A whole-project plan: a new project (build) or the changed pages and macros (edit).
    Answer sendProject(const std::string& request, Mode mode, QvnProject& project,
                       const std::vector<GeminiClient::Turn>& history,
                       const std::string& system) const;
    /// Applies the plan to a scratch project (new, or a copy of the user's) and compiles it.
    static Check check(const ProjectPlanSet& plan, QvnProject& project, bool newProject,
                       const std::optional<std::string>& request);
    /// The user text of a review: the request, the consultant rules, the pages and the
    /// findings of the project check.
    static std::string reviewPrompt(const std::string& request, QvnProject& project);
    /// "„List 1“ (3 bloků)".
    static std::string pageSummary(const std::string& caption, QvnProject& project);

    GeminiClient client;
    GeminiUsage* usage;
    std::shared_ptr<ModelBox> answered;
    std::stop_token stop;

private:
    Answer pagePlan(const std::string& system, std::vector<GeminiClient::Turn> turns,
                    const std::string& profile, const std::optional<std::string>& request,
                    const std::optional<std::string>& editPage) const;
};

} // namespace tarvik
