/*
 * Carries one chat request from prompt to answer. send describes the project, builds the system
 * prompt and picks a page plan, a whole-project plan or plain text; the model calls go through
 * complete, which remembers the answering model and records usage. A plan is decoded, checked on a
 * scratch project and, if problems turn up, sent back once with those problems listed. Page and
 * project plans follow parallel paths, each with its own check overload, so a change to one path
 * often concerns the other too.
 */
#include "ai/AIAssistant.h"

#include "CzechNoun.h"
#include "ai/AIKnowledge.h"
#include "ai/AIResources.h"
#include "ai/GeminiUsage.h"
#include "ai/PlanBuilder.h"
#include "ai/PlanDescriber.h"
#include "ai/PlanFormatError.h"
#include "ai/PlanValidator.h"
#include "catalog/BlockCatalog.h"
#include "checking/ProjectChecker.h"
#include "compiler/PlcCompiler.h"
#include "project/QvnProject.h"

namespace tarvik {

namespace {

constexpr std::size_t exampleCount = 3;
using Turn = GeminiClient::Turn;

// Translates a decoding error into the client's badResponse failure, so callers of send meet one
// failure type for an unusable reply. The decoder's own message is kept in the parentheses.
ProjectPlan readPlan(const std::string& text) {
    try {
        return ProjectPlan::decode(text);
    } catch (const PlanFormatError& error) {
        throw GeminiClient::Failure::badResponse("odpověď není platný plán (" +
                                                 std::string(error.what()) + ")");
    }
}

// Packs a page plan with the result of its own check. The plan and the check must belong together,
// since the problems and notes shown to the user come from the check alone.
AIAssistant::Answer planAnswer(const ProjectPlan& plan, const AIAssistant::Check& check,
                               int requests, const std::string& model,
                               const std::optional<std::string>& editPage) {
    AIAssistant::Answer answer;
    answer.text = plan.explanation.value_or("");
    answer.plan = plan;
    answer.problems = check.problems;
    answer.notes = check.notes;
    answer.requests = requests;
    answer.model = model;
    answer.editPage = editPage;
    return answer;
}

} // namespace

// The match is exact and case-sensitive: "Build" or an empty text gives nullopt, and the caller
// decides what that means.
std::optional<AIAssistant::Mode> AIAssistant::mode(std::string_view text) {
    if (text == "build") {
        return Mode::build;
    }
    if (text == "edit") {
        return Mode::edit;
    }
    if (text == "ask") {
        return Mode::ask;
    }
    if (text == "help") {
        return Mode::help;
    }
    return std::nullopt;
}

std::optional<AIAssistant::Scope> AIAssistant::scope(std::string_view text) {
    if (text == "page") {
        return Scope::page;
    }
    if (text == "project") {
        return Scope::project;
    }
    return std::nullopt;
}

// usage is borrowed and has to outlive the assistant and its copies; null turns the recording off.
// The model box is created once here, and copies of the assistant share it through the pointer.
AIAssistant::AIAssistant(GeminiClient client, GeminiUsage* usage, std::stop_token stop)
    : client(std::move(client)), usage(usage), answered(std::make_shared<ModelBox>()),
      stop(std::move(stop)) {}

GeminiClient::Reply AIAssistant::complete(const std::string& system, const std::vector<Turn>& turns,
                                          bool json) const {
    // The remembered model is set on a copy, so client.model keeps the configured name. Before the
    // first successful reply the box is empty and the configured model is used.
    GeminiClient pinned = client;
    if (answered->model) {
        pinned.model = *answered->model;
    }
    try {
        GeminiClient::Reply reply = pinned.generate(system, turns, json, stop);
        // Writing through the shared pointer is what lets this const method remember the model. It
        // happens only after a successful reply, so a failed request leaves the earlier choice in
        // place.
        answered->model = reply.model;
        if (usage != nullptr) {
            usage->record(reply.totalTokens);
        }
        return reply;
    } catch (const GeminiClient::Failure& failure) {
        if (failure.kind() == GeminiClient::Failure::Kind::rateLimited && usage != nullptr) {
            usage->recordRateLimit(client.model, failure.quotas(), failure.retryAfter());
        }
        // The failure is passed on after the bookkeeping; a rate limit is noted but not retried
        // here.
        throw;
    }
}

AIAssistant::Check AIAssistant::check(const ProjectPlan& plan, const std::string& profile,
                                      const std::optional<std::string>& request) {
    Check result;
    result.problems = PlanValidator::problems(plan);
    // Stops before any build when the plan breaks the basic limits, so builder, compiler and pin
    // messages are absent from this result and may first appear when the corrected plan is
    // checked.
    if (!result.problems.empty()) {
        return result;
    }
    QvnProject scratch(QvnProject::newProjectRoot(QvnProject::creatorName()));
    // The value comes first and the attribute name second.
    scratch.root()->setAttribute(profile, "PROFILE");
    // Relies on a new project already having at least one page; the plan's blocks are built onto
    // that first page.
    const std::string page = scratch.pages().front().caption();
    const BlockCatalog& catalog = BlockCatalog::shared();
    const PlanBuilder::Result built =
        PlanBuilder::build(plan.blocks, plan.wires, scratch, page, catalog, {}, {}, true);
    // Has to follow the build, because it compiles what the builder put into scratch. It runs even
    // when the builder reported errors, so one correction can list the problems of both.
    const CompiledProgram program = PlcCompiler(scratch, catalog).compile();
    result.problems = built.errors;
    result.problems.insert(result.problems.end(), program.errors.begin(), program.errors.end());
    const std::vector<std::string> pins =
        AIKnowledge::planPinProblems(plan.blocks, plan.wires, profile, request);
    result.problems.insert(result.problems.end(), pins.begin(), pins.end());
    result.notes = built.warnings;
    result.notes.insert(result.notes.end(), program.warnings.begin(), program.warnings.end());
    return result;
}

// Requests a page plan, checks it and allows one correction round. turns is taken by value because
// the correction adds two turns that must not reach the caller's history.
AIAssistant::Answer AIAssistant::pagePlan(const std::string& system, std::vector<Turn> turns,
                                          const std::string& profile,
                                          const std::optional<std::string>& request,
                                          const std::optional<std::string>& editPage) const {
    // This request and its decoding stand outside the try below: with no first plan there is
    // nothing to fall back on, so a failure goes to the caller.
    const GeminiClient::Reply first = complete(system, turns, true);
    const ProjectPlan plan = readPlan(first.text);
    const Check checked = check(plan, profile, request);
    if (checked.problems.empty()) {
        return planAnswer(plan, checked, 1, first.model, editPage);
    }
    std::string correction = "Plán má tyto chyby (z kontroly v Tarviku):\n";
    for (std::size_t i = 0; i < checked.problems.size(); ++i) {
        // Problems "A" and "B" become "- A", a line break and "- B"; only the first entry goes
        // without a leading break.
        correction += (i == 0 ? "- " : "\n- ") + checked.problems[i];
    }
    correction += "\nOprav je a pošli znovu CELÝ plán jako JSON ve stejném tvaru.";
    // The model's own reply goes in word for word before the complaint, so the conversation shows
    // it the plan it has to repair.
    turns.push_back({Turn::Role::model, first.text});
    turns.push_back({Turn::Role::user, correction});
    // The correction is a second chance only: whatever goes wrong with it, the first plan
    // and its problems stand. There is never a third request.
    try {
        const GeminiClient::Reply second = complete(system, turns, true);
        const ProjectPlan corrected = readPlan(second.text);
        // The corrected plan is returned with its own check result, even if problems remain; it is
        // not compared with the first plan.
        return planAnswer(corrected, check(corrected, profile, request), 2, second.model, editPage);
    } catch (const std::exception&) {
        // The count is 2 because the second request was attempted, while the model named is the
        // one that wrote the plan being returned.
        return planAnswer(plan, checked, 2, first.model, editPage);
    }
}

AIAssistant::Answer AIAssistant::send(const std::string& request, Mode mode, QvnProject& project,
                                      const std::vector<Turn>& history,
                                      const std::optional<std::string>& page, Scope scope) const {
    const BlockCatalog& catalog = BlockCatalog::shared();
    // In project scope no single page is named to the describer; the whole project is described
    // separately for the system prompt.
    const std::optional<std::string> promptPage =
        scope == Scope::page ? page : std::optional<std::string>();
    const ProjectPlan current = PlanDescriber::describe(promptPage, project, catalog);
    const std::optional<ProjectPlanSet> currentProject =
        scope == Scope::project ? std::optional(PlanDescriber::describeProject(project, catalog))
                                : std::nullopt;
    // A project without the attribute goes on with an empty profile name instead of failing.
    const std::string profile = project.root()->attribute("PROFILE").value_or("");
    const std::string system =
        AIKnowledge::systemPrompt(profile, request, current, currentProject, exampleCount);

    // Only plan-making modes branch off here. A question or a review in project scope carries on
    // below as plain text, with the whole project already in the system prompt.
    if (scope == Scope::project && (mode == Mode::build || mode == Mode::edit)) {
        return sendProject(request, mode, project, history, system);
    }
    std::vector<Turn> turns = history;
    const std::string& rules = AIResources::text("page-rules.txt");
    // An edit without a page does not match and falls into the next branch, where it is handled as
    // a request for a new page.
    if (mode == Mode::edit && page) {
        turns.push_back({Turn::Role::user,
                         "Uprav program na listu „" + *page + "“ (profil " + profile +
                             ") podle požadavku: " + request +
                             "\nSoučasný stav listu: " + current.jsonText() +
                             "\nPošli CELÝ nový plán tohoto listu (ne jen změny). Bloky, které "
                             "zůstávají, ponech se stejným id a nastavením.\n" +
                             rules});
        // An edit passes no request to the pin check, and the page name travels into the answer as
        // editPage. The new-page branch below does the reverse: it passes the request and leaves
        // editPage empty.
        return pagePlan(system, std::move(turns), profile, std::nullopt, page);
    }
    if (mode == Mode::build || mode == Mode::edit) {
        turns.push_back({Turn::Role::user,
                         "Vytvoř program pro tento požadavek (jako nový list projektu, profil " +
                             profile + "): " + request + "\n" + rules});
        return pagePlan(system, std::move(turns), profile, request, std::nullopt);
    }
    if (mode == Mode::help) {
        // A review replaces the bare request with a longer text holding the rules and findings,
        // then asks for plain text, so no plan is decoded or checked.
        turns.push_back({Turn::Role::user, reviewPrompt(request, project)});
        const GeminiClient::Reply reply = complete(system, turns, false);
        Answer answer;
        answer.text = reply.text;
        answer.model = reply.model;
        return answer;
    }
    // Reached by ask mode alone. The closing instruction asks for prose because the reply is shown
    // as it comes.
    turns.push_back({Turn::Role::user,
                     request + "\n\n(Odpověz česky a stručně. Když radíš úpravu, napiš konkrétní "
                               "bloky, piny a hodnoty. Nepiš JSON.)"});
    const GeminiClient::Reply reply = complete(system, turns, false);
    Answer answer;
    answer.text = reply.text;
    answer.model = reply.model;
    return answer;
}

// Works like the page overload, but on a whole set of pages and macros. For an edit the profile
// and the unchanged parts come from the project, so the compiler judges the changes together with
// everything around them.
AIAssistant::Check AIAssistant::check(const ProjectPlanSet& plan, QvnProject& project,
                                      bool newProject, const std::optional<std::string>& request) {
    Check result;
    result.problems = PlanValidator::problems(plan);
    if (!result.problems.empty()) {
        return result;
    }
    const std::string profile = project.root()->attribute("PROFILE").value_or("");
    // An edit works on a copy of the root, so applying the plan leaves the user's project alone.
    QvnProject scratch(newProject ? QvnProject::newProjectRoot(QvnProject::creatorName())
                                  : project.root()->copy());
    if (newProject) {
        scratch.root()->setAttribute(profile, "PROFILE");
    }
    const BlockCatalog& catalog = BlockCatalog::shared();
    const PlanBuilder::ProjectResult applied =
        PlanBuilder::applyProjectPlan(plan, scratch, newProject, catalog);
    const CompiledProgram program = PlcCompiler(scratch, catalog).compile();
    // The pin check takes flat lists, so the pages are merged first. Two pages with 3 and 4 blocks
    // give one list of 7, which lets the check see the pages together.
    std::vector<ProjectPlan::Block> blocks;
    std::vector<std::vector<std::string>> wires;
    for (const ProjectPlanSet::Page& page : plan.pages) {
        blocks.insert(blocks.end(), page.blocks.begin(), page.blocks.end());
        wires.insert(wires.end(), page.wires.begin(), page.wires.end());
    }
    // macros is optional; a plan without it loops over an empty vector.
    for (const ProjectPlanSet::Macro& macro :
         plan.macros.value_or(std::vector<ProjectPlanSet::Macro>{})) {
        blocks.insert(blocks.end(), macro.blocks.begin(), macro.blocks.end());
    }
    result.problems = applied.errors;
    result.problems.insert(result.problems.end(), program.errors.begin(), program.errors.end());
    const std::vector<std::string> pins =
        AIKnowledge::planPinProblems(blocks, wires, profile, request);
    result.problems.insert(result.problems.end(), pins.begin(), pins.end());
    result.notes = applied.warnings;
    result.notes.insert(result.notes.end(), program.warnings.begin(), program.warnings.end());
    return result;
}

AIAssistant::Answer AIAssistant::sendProject(const std::string& request, Mode mode,
                                             QvnProject& project, const std::vector<Turn>& history,
                                             const std::string& system) const {
    const bool newProject = mode == Mode::build;
    const std::string profile = project.root()->attribute("PROFILE").value_or("");
    const std::string& rules = AIResources::text("project-rules.txt");
    std::vector<Turn> turns = history;
    turns.push_back(
        {Turn::Role::user,
         newProject ? "Vytvoř CELÝ NOVÝ projekt (nový soubor, profil " + profile +
                          ") pro tento požadavek: " + request +
                          "\nRozděl ho do listů podle smyslu, makra použij jen na opakující se "
                          "logiku. Současný projekt uživatele neměň a nepřebírej.\n" +
                          rules
                    : "Uprav projekt (profil " + profile + ") podle požadavku: " + request +
                          "\nSoučasný stav projektu je v systémové instrukci (všechny listy a "
                          "makra). Pošli jen listy a makra, které se mění, každé CELÉ.\n" +
                          rules});
    // Does for a project plan what readPlan does for a page plan. On the second reply the failure
    // it throws ends in the catch below, and the first plan is kept.
    const auto read = [](const std::string& text) {
        try {
            return ProjectPlanSet::decode(text);
        } catch (const PlanFormatError& error) {
            throw GeminiClient::Failure::badResponse("odpověď není platný plán projektu (" +
                                                     std::string(error.what()) + ")");
        }
    };
    // Only a new project hands the request to the pin check, as with pages.
    const std::optional<std::string> task = newProject ? std::optional(request) : std::nullopt;
    const auto answerOf = [&](const ProjectPlanSet& plan, const Check& checked, int requests,
                              const std::string& model) {
        Answer answer;
        answer.text = plan.explanation.value_or("");
        answer.problems = checked.problems;
        answer.notes = checked.notes;
        answer.requests = requests;
        answer.model = model;
        answer.projectPlan = plan;
        answer.newProject = newProject;
        return answer;
    };
    const GeminiClient::Reply first = complete(system, turns, true);
    const ProjectPlanSet plan = read(first.text);
    const Check checked = check(plan, project, newProject, task);
    if (checked.problems.empty()) {
        return answerOf(plan, checked, 1, first.model);
    }
    // Caps the correction text, not the answer: with 45 problems the model is shown the first 30,
    // while answer.problems keeps all 45 if the first plan is returned.
    constexpr std::size_t listedProblems = 30;
    std::string correction = "Plán projektu má tyto chyby (z kontroly v Tarviku):\n";
    for (std::size_t i = 0; i < checked.problems.size() && i < listedProblems; ++i) {
        correction += (i == 0 ? "- " : "\n- ") + checked.problems[i];
    }
    // Repeats the scope of the first prompt, so an edit is again answered with the changed parts
    // and not the whole project.
    correction += std::string("\nOprav je a pošli znovu plán jako JSON ve stejném tvaru (") +
                  (newProject ? "celý projekt" : "jen měněné listy a makra, každé celé") + ").";
    turns.push_back({Turn::Role::model, first.text});
    turns.push_back({Turn::Role::user, correction});
    try {
        const GeminiClient::Reply second = complete(system, turns, true);
        const ProjectPlanSet corrected = read(second.text);
        return answerOf(corrected, check(corrected, project, newProject, task), 2, second.model);
    } catch (const std::exception&) {
        return answerOf(plan, checked, 2, first.model);
    }
}

std::string AIAssistant::pageSummary(const std::string& caption, QvnProject& project) {
    std::size_t count = 0;
    for (const QvnModule& module : project.modules()) {
        // A module counts when its page() equals the caption exactly; a page with no modules is
        // reported with a count of zero.
        count += module.page() == caption ? 1 : 0;
    }
    return "„" + caption + "“ (" + blockNoun.counted(static_cast<std::int64_t>(count)) + ")";
}

std::string AIAssistant::reviewPrompt(const std::string& request, QvnProject& project) {
    // Limits the length of the prompt: of 40 issues the first 25 are listed, in the checker's
    // order, so later ones are left out without a note. The list of pages has no such limit.
    constexpr std::size_t listedFindings = 25;
    const std::vector<ProjectIssue> issues = ProjectChecker::check(project);
    std::string findings;
    if (issues.empty()) {
        findings = "Kontrola projektu v Tarviku nenašla žádný problém.";
    }
    for (std::size_t i = 0; i < issues.size() && i < listedFindings; ++i) {
        const ProjectIssue& issue = issues[i];
        const char* word = issue.severity == ProjectIssue::Severity::error     ? "chyba"
                           : issue.severity == ProjectIssue::Severity::warning ? "varování"
                                                                               : "poznámka";
        // An error on page "List 1" reads "- [chyba, list List 1] title: detail"; an issue without
        // a page has only the severity in the brackets.
        findings += (i == 0 ? "- [" : "\n- [") + std::string(word) +
                    (issue.page ? ", list " + *issue.page : std::string()) + "] " + issue.title +
                    ": " + issue.detail;
    }
    std::string pages;
    for (const QvnPage& page : project.pages()) {
        pages += (pages.empty() ? "" : ", ") + pageSummary(page.caption(), project);
    }
    // The page list follows the rules text with no separator added, so review-rules.txt itself has
    // to end with the words that lead into the list.
    return (request.empty() ? std::string(reviewRequest) : request) +
           AIResources::text("review-rules.txt") + pages + "\nKontrola projektu v Tarviku:\n" +
           findings;
}

} // namespace tarvik
