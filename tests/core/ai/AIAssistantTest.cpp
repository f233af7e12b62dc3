/*
 * Runs the assistant against a local proxy that plays scripted replies and records the requests it
 * gets. In build and edit modes a reply is read as a plan and checked, and a plan with problems
 * gets one correction request; in ask mode the reply text is returned as it is. The fixture's
 * send() runs one exchange on a small project and verifies that neither the project nor the
 * history changed. Tests then inspect the answer, the recorded request bodies and the usage
 * counters.
 */
#include "ai/AIAssistant.h"

#include "ai/GeminiUsage.h"
#include "ai/PlanBuilder.h"
#include "catalog/BlockCatalog.h"
#include "project/QvnProject.h"
#include "service/PlatformDeviceKey.h"
#include "service/ServerClock.h"
#include "settings/SettingsStore.h"
#include "support/AIProxyStandIn.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <unistd.h>

namespace tarvik {
namespace {

using Answer = test::AIProxyStandIn::Answer;
using Turn = GeminiClient::Turn;
using Mode = AIAssistant::Mode;
using Scope = AIAssistant::Scope;

// Passes the check without a correction. Its explanation is what comes back as the answer's text.
const char* const goodPlan =
    R"({"name": "Blikač", "explanation": "Bliká LED1.", "blocks": [{"id": "Blikac",
        "type": "PulseGen", "thread": "Tick", "set": {"TOn": 7, "TOff": 7}},
        {"id": "Led", "type": "8xDO"}], "wires": [["Blikac.Out", "Led.DO6"]]})";
// Faulty in one respect only: the block type is unknown. The prose around the JSON is tolerated,
// so the decoder has to cut the object out of the text.
const char* const faultyPlan =
    R"(Tady je: {"blocks": [{"id": "x", "type": "Blikadlo"}], "wires": []} Hotovo.)";

struct AssistantFixture : ::testing::Test {
    test::AIProxyStandIn proxy;
    ServerClock clock;
    DeviceKeyPtr key = PlatformDeviceKey::make();
    // The process id in the name keeps test processes running at the same time from sharing one
    // settings file.
    std::filesystem::path file = std::filesystem::temp_directory_path() /
                                 ("tarvik-assistant-" + std::to_string(::getpid()) + ".json");
    SettingsStore settings{file};
    GeminiUsage usage{settings};
    QvnProject project{QvnProject::newProjectRoot(std::nullopt)};
    // Two earlier turns, so that a request can be seen to carry the history in front of the new
    // message.
    std::vector<Turn> history{{Turn::Role::user, "Dřív"}, {Turn::Role::model, "Odpověď"}};

    // The profile set here is the name that the prompts are expected to quote.
    AssistantFixture() { project.root()->setAttribute(std::string("Braxo-P"), "PROFILE"); }
    ~AssistantFixture() override { std::filesystem::remove(file); }

    // Builds a new assistant for every exchange. What has to last between exchanges, such as the
    // clock and the usage counts, lives in the fixture and is lent by pointer.
    AIAssistant assistant() {
        GeminiClient client("gemini-test", proxy.baseURL(), "linux/1.0", [this] {
            return TarvikIDCredential{"token", key};
        });
        client.clock = &clock;
        return AIAssistant(client, &usage);
    }
    AIAssistant::Answer send(Mode mode, const std::optional<std::string>& page = std::nullopt,
                             Scope scope = Scope::page) {
        // The whole project is compared as serialised XML, so every test that uses send() also
        // proves that a plan is only returned and not applied.
        const std::string before = project.data(QvnProject::FileFormat::tarvikXML);
        const std::vector<Turn> turns = history;
        AIAssistant::Answer answer =
            assistant().send("Blikej LED1", mode, project, history, page, scope);
        EXPECT_EQ(project.data(QvnProject::FileFormat::tarvikXML), before);
        EXPECT_EQ(history, turns);
        return answer;
    }
    /// The text of the last turn of a recorded request, and its system instruction.
    static std::string lastTurn(const test::AIProxyStandIn::Request& request) {
        // The new message is the last entry of contents, after any history, and its text sits in
        // the first part.
        return nlohmann::json::parse(request.body)["contents"].back()["parts"][0]["text"];
    }
    static std::string system(const test::AIProxyStandIn::Request& request) {
        return nlohmann::json::parse(request.body)["systemInstruction"]["parts"][0]["text"];
    }
};

TEST_F(AssistantFixture, AGoodPlanNeedsOneRequest) {
    proxy.script({test::AIProxyStandIn::reply(goodPlan)});
    const AIAssistant::Answer answer = send(Mode::build);
    EXPECT_EQ(answer.text, "Bliká LED1.");
    EXPECT_TRUE(answer.problems.empty());
    EXPECT_EQ(answer.requests, 1);
    EXPECT_EQ(answer.model, "gemini-test");
    EXPECT_FALSE(answer.editPage);
    ASSERT_TRUE(answer.plan);
    EXPECT_EQ(answer.plan->blocks.size(), 2U);
    // The added command is reported as a note, while the returned plan still counts just its own
    // two blocks.
    EXPECT_EQ(answer.notes,
              std::vector<std::string>{"Přidán SystemCmd 0x302 (směr pinů, Tris = 48)."});
    const auto requests = proxy.requests();
    ASSERT_EQ(requests.size(), 1U);
    const nlohmann::json body = nlohmann::json::parse(requests[0].body);
    // Two history turns plus the new request make three.
    EXPECT_EQ(body["contents"].size(), 3U) << "history, then the request";
    EXPECT_TRUE(lastTurn(requests[0])
                    .starts_with("Vytvoř program pro tento požadavek (jako nový list projektu, "
                                 "profil Braxo-P): Blikej "
                                 "LED1\nOdpověz POUZE jedním JSON objektem"));
    EXPECT_EQ(usage.summary("gemini-test").today, 1);
}

TEST_F(AssistantFixture, OneCorrectionAndNeverAThird) {
    proxy.script({test::AIProxyStandIn::reply(faultyPlan), test::AIProxyStandIn::reply(goodPlan)});
    const AIAssistant::Answer fixed = send(Mode::build);
    EXPECT_EQ(fixed.requests, 2);
    EXPECT_TRUE(fixed.problems.empty());
    EXPECT_EQ(fixed.text, "Bliká LED1.");
    auto requests = proxy.requests();
    ASSERT_EQ(requests.size(), 2U);
    // The correction puts each problem on a line of its own, beginning with a dash, between a
    // heading and the closing instruction.
    EXPECT_TRUE(lastTurn(requests[1])
                    .starts_with("Plán má tyto chyby (z kontroly v Tarviku):\n- Neznámý typ bloku "
                                 "\"Blikadlo\" (x)."));
    EXPECT_TRUE(lastTurn(requests[1])
                    .ends_with("\nOprav je a pošli znovu CELÝ plán jako JSON ve stejném tvaru."));

    // A third, good reply is ready but must stay unused: the answer keeps the second plan's
    // problems. The request count of 2 at the end also shows that scripting anew clears the
    // earlier recordings, since otherwise there would be 4.
    proxy.script({test::AIProxyStandIn::reply(faultyPlan), test::AIProxyStandIn::reply(faultyPlan),
                  test::AIProxyStandIn::reply(goodPlan)});
    const AIAssistant::Answer still = send(Mode::build);
    EXPECT_EQ(still.requests, 2);
    EXPECT_FALSE(still.problems.empty());
    // The faulty plan has no explanation, so the text is empty; the prose around its JSON is not
    // used instead.
    EXPECT_EQ(still.text, "");
    EXPECT_EQ(proxy.requests().size(), 2U);
}

TEST_F(AssistantFixture, AFailedCorrectionReturnsTheFirstPlan) {
    // A rate-limit reply with a daily quota and a retry delay, both of which the usage summary
    // below has to pick up.
    const Answer limited{429, R"({"error": {"message": "limit", "details": [
        {"@type": "x.QuotaFailure", "violations": [{"quotaId": "PerDay", "quotaValue": 20}]},
        {"@type": "x.RetryInfo", "retryDelay": "30s"}]}})", {}, false, false, {}};
    // The correction fails in two ways, once with a reply that is no plan and once with an HTTP
    // error. Either way the first plan comes back with its one problem instead of an exception,
    // and both requests are counted.
    for (const Answer& second : {test::AIProxyStandIn::reply("to není JSON"), limited}) {
        proxy.script({test::AIProxyStandIn::reply(faultyPlan), second});
        const AIAssistant::Answer answer = send(Mode::build);
        EXPECT_EQ(answer.requests, 2);
        ASSERT_TRUE(answer.plan);
        EXPECT_EQ(answer.plan->blocks.at(0).type, "Blikadlo");
        EXPECT_EQ(answer.problems.size(), 1U);
    }
    const GeminiUsage::Summary summary = usage.summary("gemini-test");
    EXPECT_EQ(summary.quotas.size(), 1U);
    // The delay is 30 seconds, and the bound of 29 allows for time passing before the summary is
    // read. If no wait was recorded, the fallback of 0 fails the check.
    EXPECT_GE(summary.waitSeconds.value_or(0), 29);
}

TEST_F(AssistantFixture, FortyProblemsAreAllListed) {
    nlohmann::json plan = {{"blocks", nlohmann::json::array()}, {"wires", nlohmann::json::array()}};
    for (int i = 0; i < 40; ++i) {
        plan["blocks"].push_back({{"id", "b" + std::to_string(i)}, {"type", "Nic"}});
    }
    proxy.script({test::AIProxyStandIn::reply(plan.dump()), test::AIProxyStandIn::reply(goodPlan)});
    send(Mode::build);
    const std::string correction = lastTurn(proxy.requests().at(1));
    // Each of the 40 problems starts with a line break and the closing instruction adds one more,
    // giving 41. A shortened list would give fewer.
    EXPECT_EQ(std::count(correction.begin(), correction.end(), '\n'), 41);
}

TEST_F(AssistantFixture, UnreadablePlansAndHostilePlans) {
    // The first text has no braces at all. The second has them in the wrong order, so taking
    // everything from the first opening brace to the last closing one would give a range that ends
    // before it starts.
    for (const char* text : {"žádný plán", "} a pak {"}) {
        proxy.script({test::AIProxyStandIn::reply(text)});
        try {
            send(Mode::build);
            ADD_FAILURE() << text;
        } catch (const GeminiClient::Failure& failure) {
            // An unreadable first reply leaves no plan to fall back on, so it throws, unlike the
            // unreadable correction in the earlier test.
            EXPECT_TRUE(std::string(failure.what())
                            .starts_with("Nečekaná odpověď Gemini: odpověď není platný plán ("))
                << failure.what();
        }
    }
    // The block breaks two rules, a dot in its id and an unknown type, yet only the first is
    // reported. Wires name their ends as id and pin joined by a dot, so a dot inside an id would
    // make them ambiguous.
    const AIAssistant::Check hostile = AIAssistant::check(
        ProjectPlan::decode(R"({"blocks": [{"id": "a.b", "type": "Nic"}], "wires": []})"),
        "Braxo-P", std::nullopt);
    EXPECT_EQ(hostile.problems, std::vector<std::string>{"Id bloku \"a.b\" obsahuje tečku."})
        << "the limits come first and the build is skipped";
}

TEST_F(AssistantFixture, EditsQuestionsAndScopes) {
    const std::string page = project.pages().front().caption();
    // Builds the plan straight into the project, so the page has real content for the edit prompt
    // to describe.
    PlanBuilder::buildPage(ProjectPlan::decode(goodPlan), project, page, BlockCatalog::shared());
    // Overwrites one input pin's value, which the prompt shows as TOn. JSON has no literal for a
    // value that is not a number, so it has to appear as a quoted string.
    project.section("MODULES")->children.front()->child("IN_PINS")->children.at(2)->setAttribute(
        std::string("nan"), "VALUE");

    proxy.script({test::AIProxyStandIn::reply(goodPlan)});
    const AIAssistant::Answer edit = send(Mode::edit, page);
    EXPECT_EQ(edit.editPage, page);
    const std::string prompt = lastTurn(proxy.requests().at(0));
    EXPECT_TRUE(prompt.starts_with("Uprav program na listu „" + page +
                                   "“ (profil Braxo-P) podle "
                                   "požadavku: Blikej LED1\nSoučasný stav listu: {\"blocks\":"))
        << prompt.substr(0, 200);
    EXPECT_NE(prompt.find("\"TOn\":\"nan\""), std::string::npos) << "a non-finite value stays text";

    proxy.script({test::AIProxyStandIn::reply(goodPlan)});
    // An edit without a page turns into a build: no page is named in the answer and the prompt
    // asks for a new program.
    EXPECT_FALSE(send(Mode::edit).editPage);
    EXPECT_TRUE(lastTurn(proxy.requests().at(0)).starts_with("Vytvoř program"));

    proxy.script({test::AIProxyStandIn::reply("Použij PulseGen.")});
    // Project scope sends the whole project in the system instruction, even though a page is also
    // passed. The reply is not parsed as a plan, so plain prose is a valid answer here.
    const AIAssistant::Answer question = send(Mode::ask, page, Scope::project);
    EXPECT_EQ(question.text, "Použij PulseGen.");
    EXPECT_EQ(question.requests, 1);
    EXPECT_FALSE(question.plan);
    const auto requests = proxy.requests();
    EXPECT_NE(system(requests.at(0)).find("# Aktuální projekt uživatele (všechny listy a makra)\n"),
              std::string::npos);
    EXPECT_TRUE(lastTurn(requests.at(0)).ends_with("Nepiš JSON.)"));
    EXPECT_EQ(nlohmann::json::parse(requests.at(0).body)["generationConfig"]["temperature"], 0.6);
}

// The names are matched exactly: a capitalised or empty name yields no value instead of falling
// back to a default.
TEST(AIAssistantNames, ModesAndScopes) {
    EXPECT_EQ(AIAssistant::mode("help"), Mode::help);
    EXPECT_FALSE(AIAssistant::mode("Build"));
    EXPECT_EQ(AIAssistant::scope("project"), Scope::project);
    EXPECT_FALSE(AIAssistant::scope(""));
}

} // namespace
} // namespace tarvik
