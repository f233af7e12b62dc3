#include "ai/AIAssistant.h"

#include "ai/PlanBuilder.h"
#include "catalog/BlockCatalog.h"
#include "project/QvnProject.h"
#include "service/PlatformDeviceKey.h"
#include "service/ServerClock.h"
#include "support/AIProxyStandIn.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace tarvik {
namespace {

using Turn = GeminiClient::Turn;
using Mode = AIAssistant::Mode;
using Scope = AIAssistant::Scope;

// The wire is listed on the second page but starts at Blikac on the first, so a valid reply here
// includes a connection across pages.
const char* const goodProject = R"({"explanation": "Dva listy.", "pages": [
    {"name": "Hlavní", "blocks": [{"id": "Blikac", "type": "PulseGen", "thread": "Tick"}]},
    {"name": "Výstupy", "blocks": [{"id": "Led", "type": "8xDO"}],
     "wires": [["Blikac.Out", "Led.DO6"]]}]})";

struct ProjectRequestFixture : ::testing::Test {
    test::AIProxyStandIn proxy;
    ServerClock clock;
    DeviceKeyPtr key = PlatformDeviceKey::make();
    QvnProject project{QvnProject::newProjectRoot(std::nullopt)};

    ProjectRequestFixture() { project.root()->setAttribute(std::string("Braxo-P"), "PROFILE"); }

    AIAssistant::Answer send(const std::string& request, Mode mode, Scope scope = Scope::project) {
        GeminiClient client("gemini-test", proxy.baseURL(), "linux/1.0", [this] {
            return TarvikIDCredential{"token", key};
        });
        // The client borrows the clock by pointer; the fixture owns it and outlives this local
        // client.
        client.clock = &clock;
        const std::string before = project.data(QvnProject::FileFormat::tarvikXML);
        AIAssistant::Answer answer = AIAssistant(client).send(
            request, mode, project, {}, project.pages().front().caption(), scope);
        EXPECT_EQ(project.data(QvnProject::FileFormat::tarvikXML), before);
        return answer;
    }
    // The newest turn stands last in contents, so on a correction round this returns the
    // correction and not the first request.
    static std::string lastTurn(const test::AIProxyStandIn::Request& request) {
        return nlohmann::json::parse(request.body)["contents"].back()["parts"][0]["text"];
    }
};

TEST_F(ProjectRequestFixture, NewProjectPlans) {
    proxy.script({test::AIProxyStandIn::reply(goodProject)});
    const AIAssistant::Answer answer = send("Blikej", Mode::build);
    // The streamed front() is evaluated only when the check fails, and then the list is not empty.
    EXPECT_TRUE(answer.problems.empty()) << answer.problems.front();
    EXPECT_TRUE(answer.newProject);
    EXPECT_FALSE(answer.plan);
    ASSERT_TRUE(answer.projectPlan);
    EXPECT_EQ(answer.projectPlan->pages.size(), 2U);
    EXPECT_EQ(answer.text, "Dva listy.");
    EXPECT_TRUE(lastTurn(proxy.requests().at(0))
                    .starts_with("Vytvoř CELÝ NOVÝ projekt (nový soubor, profil Braxo-P) pro "
                                 "tento požadavek: Blikej\nRozděl ho"));
}

TEST_F(ProjectRequestFixture, CorrectionsListThirtyProblems) {
    nlohmann::json plan = {{"pages", {{{"name", "A"}, {"blocks", nlohmann::json::array()}}}}};
    for (int i = 0; i < 45; ++i) {
        plan["pages"][0]["blocks"].push_back({{"id", "b" + std::to_string(i)}, {"type", "Nic"}});
    }
    // The first reply has 45 blocks of the unknown type Nic, one problem for each. The second is
    // no plan at all, so the answer keeps those 45 problems and stops after two requests.
    proxy.script({test::AIProxyStandIn::reply(plan.dump()), test::AIProxyStandIn::reply("ne")});
    const AIAssistant::Answer answer = send("Změň", Mode::edit);
    EXPECT_EQ(answer.requests, 2);
    EXPECT_EQ(answer.problems.size(), 45U);
    EXPECT_FALSE(answer.newProject);
    const std::string correction = lastTurn(proxy.requests().at(1));
    // 31 line breaks make 32 lines, fewer than the 45 problems: the list in the prompt is
    // shortened while answer.problems stays whole.
    EXPECT_EQ(std::count(correction.begin(), correction.end(), '\n'), 31);
    EXPECT_TRUE(correction.ends_with("(jen měněné listy a makra, každé celé)."));
}

TEST_F(ProjectRequestFixture, ChangesAreTriedOnACopy) {
    project.addPage("Starý");
    const AIAssistant::Check checked = AIAssistant::check(
        ProjectPlanSet::decode(R"({"remove": ["Starý"]})"), project, false, std::nullopt);
    EXPECT_TRUE(checked.problems.empty());
    EXPECT_EQ(project.pages().size(), 2U) << "the user's project keeps its pages";
}

TEST_F(ProjectRequestFixture, Reviews) {
    proxy.script({test::AIProxyStandIn::reply("Projekt je prázdný.")});
    // Even with page scope the review lists the project's pages with their block counts and adds
    // the result of Tarvik's own check.
    const AIAssistant::Answer answer = send("", Mode::help, Scope::page);
    EXPECT_EQ(answer.text, "Projekt je prázdný.");
    const std::string review = lastTurn(proxy.requests().at(0));
    EXPECT_TRUE(review.starts_with("Rozeber můj projekt.\n\nPracuješ jako konzultant:"));
    EXPECT_NE(
        review.find("\n\nListy projektu: „" + project.pages().front().caption() + "“ (0 bloků)"),
        std::string::npos);
    EXPECT_NE(review.find("\nKontrola projektu v Tarviku:\n"), std::string::npos);
    // *M was never added to the project, so its summary counts zero blocks instead of failing.
    EXPECT_EQ(AIAssistant::pageSummary("*M", project), "„*M“ (0 bloků)");
}

} // namespace
} // namespace tarvik
