/*
 * Follows AIController from a typed input to the message, the conversation history and the request
 * that results, with scripted answers from the AI proxy and from the account service. send() adds
 * the user's message and returns while the request runs, so a test waits with waitIdle() before it
 * reads the answer. Two records are kept apart: messages() is what the chat shows, errors
 * included, while history() holds the successful exchanges that later requests carry. The
 * remaining tests cover the choice of the model, what is stored in the settings, and a controller
 * deleted during a request.
 */
#include "ai/AIController.h"

#include "ai/TarvikAI.h"
#include "app/ai/AIChatTestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace tarvik {
namespace {

using test::AIProxyStandIn;
using Role = AIController::Message::Role;
using Mode = AIController::Mode;
using Scope = AIController::Scope;

using ControllerFixture = test::AIChatFixture;

// Returns the texts of a request in the order sent: the earlier turns first and the new question
// last. Only the first part of each entry is read, and a body that is not JSON throws and so fails
// the test.
std::vector<std::string> sentTexts(const AIProxyStandIn::Request& request) {
    std::vector<std::string> texts;
    const nlohmann::json body = nlohmann::json::parse(request.body);
    for (const auto& content : body["contents"]) {
        texts.push_back(content["parts"][0]["text"]);
    }
    return texts;
}

TEST_F(ControllerFixture, NothingIsSentForABlankInputOutsideTheHelpMode) {
    // Help is left out because a blank input is sent there, as the standard question.
    for (const Mode mode : {Mode::build, Mode::edit, Mode::ask}) {
        controller->setMode(mode);
        controller->setInput(QStringLiteral("  \n\t \n"));
        controller->send(project, QStringLiteral("List 1"));
        EXPECT_FALSE(controller->busy());
        EXPECT_TRUE(controller->messages().empty());
        // A refused send leaves the input exactly as typed, blanks included, and the loop shows
        // this for each of the three modes.
        EXPECT_EQ(controller->input(), QStringLiteral("  \n\t \n"));
    }
    EXPECT_TRUE(proxy.requests().empty());
}

TEST_F(ControllerFixture, AnEmptyInputInTheHelpModeAsksForAReview) {
    proxy.script({AIProxyStandIn::reply("Projekt je v pořádku.")});
    controller->setMode(Mode::help);
    // No input was set, so the new controller's empty one is what gets sent.
    controller->send(project, QStringLiteral("List 1"));
    ASSERT_TRUE(waitIdle());
    ASSERT_EQ(controller->messages().size(), 2U);
    EXPECT_EQ(controller->messages()[0].role, Role::user);
    EXPECT_EQ(controller->messages()[0].text, QStringLiteral("Rozeber můj projekt."));
    EXPECT_EQ(controller->messages()[1].role, Role::assistant);
    EXPECT_EQ(controller->messages()[1].text, QStringLiteral("Projekt je v pořádku."));
    // The history holds the question that replaced the empty input, so later requests repeat what
    // the chat shows.
    EXPECT_EQ(controller->history().front().text, "Rozeber můj projekt.");
}

TEST_F(ControllerFixture, ASendWhileBusyKeepsTheTypedText) {
    AIProxyStandIn::Answer slow = AIProxyStandIn::reply("Odpověď");
    // The held answer keeps the first request running while a second send is tried.
    slow.held = true;
    proxy.script({slow});
    controller->setMode(Mode::ask);
    controller->setInput(QStringLiteral("  Co dělá TL1?\n"));
    controller->send(project, QStringLiteral("List 1"));
    EXPECT_TRUE(controller->busy());
    EXPECT_EQ(controller->input(), QString());
    // The message is trimmed, from "  Co dělá TL1?\n" to "Co dělá TL1?", and the input is emptied
    // at once, not when the answer comes.
    EXPECT_EQ(controller->messages().back().text, QStringLiteral("Co dělá TL1?"));

    controller->setInput(QStringLiteral("A TL2?"));
    // This send is dropped and not queued: the text stays for the user to send later, and the
    // proxy has seen one request at the end.
    controller->send(project, QStringLiteral("List 1"));
    EXPECT_EQ(controller->input(), QStringLiteral("A TL2?"));
    EXPECT_EQ(controller->messages().size(), 1U);
    proxy.release();
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(controller->messages().size(), 2U);
    EXPECT_EQ(proxy.requests().size(), 1U);
}

TEST_F(ControllerFixture, ThePlanOfAnAnswerBecomesAMessageAndItsSummaryATurn) {
    // The answer's whole text is the plan as JSON, with a name, two blocks and one wire but no
    // explanation.
    proxy.script({AIProxyStandIn::reply(
        R"({"name": "Blikač", "blocks": [{"id": "Blikac", "type": "PulseGen", "thread": "Tick"},
            {"id": "Led", "type": "8xDO"}], "wires": [["Blikac.Out", "Led.DO6"]]})")});
    controller->setInput(QStringLiteral("Blikej LED1"));
    controller->send(project, QStringLiteral("List 1"));
    ASSERT_TRUE(waitIdle());
    const AIController::Message& answer = controller->messages().back();
    EXPECT_EQ(answer.role, Role::assistant);
    EXPECT_EQ(answer.text, QStringLiteral("Hotovo.")) << "the plan has no explanation";
    ASSERT_TRUE(answer.plan);
    EXPECT_EQ(answer.plan->blocks.size(), 2U);
    // This stays empty until the plan is inserted and markInserted() records the page.
    EXPECT_FALSE(answer.insertedPage);
    EXPECT_FALSE(answer.projectPlan);
    ASSERT_EQ(controller->history().size(), 2U);
    EXPECT_EQ(controller->history()[1].role, GeminiClient::Turn::Role::model);
    // The model is later reminded of its plan by this sentence instead of the JSON. The
    // explanation would follow the count; it is empty here, which leaves the space at the end.
    EXPECT_EQ(controller->history()[1].text, "Navrhl jsem program \"Blikač\" (2 bloky). ");
    EXPECT_NE(answer.id, controller->messages().front().id);
}

// The summary only counts blocks, so an id and a type are enough.
ProjectPlan::Block block(const char* id, const char* type) {
    ProjectPlan::Block made;
    made.id = id;
    made.type = type;
    return made;
}

TEST(AIControllerSummary, AProjectPlanIsSummedUpWithItsCounts) {
    AIAssistant::Answer answer;
    answer.text = "Dva listy.";
    ProjectPlanSet plan;
    // Two blocks on the first page and none on the second give "2 listy" and "2 bloky". The macros
    // are left unset, which counts as 0, and the missing name appears as empty quotes.
    plan.pages = {{"Hlavní", {block("a", "PulseGen"), block("b", "8xDO")}, {}},
                  {"Výstupy", {}, {}}};
    answer.projectPlan = plan;
    EXPECT_EQ(AIController::historySummary(answer),
              "Navrhl jsem úpravu projektu \"\" (2 listy, 0 maker, 2 bloky). Dva listy.");
    plan.name = "Semafor";
    // The macro's own block is counted with those on the pages, 2 + 1 = 3. One macro also needs
    // the singular "makro", where zero took "maker".
    plan.macros = std::vector<ProjectPlanSet::Macro>{{"M", {}, {}, {}, {block("c", "IntVar")}, {}}};
    answer.projectPlan = plan;
    // This flag alone turns the wording from a change of the project into a new project.
    answer.newProject = true;
    EXPECT_EQ(AIController::historySummary(answer),
              "Navrhl jsem nový projekt \"Semafor\" (2 listy, 1 makro, 3 bloky). Dva listy.");
}

TEST_F(ControllerFixture, AFailedRequestLeavesTheHistoryAsItWas) {
    controller->setMode(Mode::ask);
    // The answers are used in order, so the second of the three questions meets the server error.
    proxy.script({AIProxyStandIn::reply("První odpověď"),
                  {500, "{}", {}, false, false, {}},
                  AIProxyStandIn::reply("Třetí odpověď")});
    for (const char* question : {"první", "druhá", "třetí"}) {
        controller->setInput(QString::fromUtf8(question));
        controller->send(project, QStringLiteral("List 1"));
        ASSERT_TRUE(waitIdle());
    }
    const auto& messages = controller->messages();
    // Three questions, two answers and one error, the error in the fourth place. The failed
    // question stays visible in the chat.
    ASSERT_EQ(messages.size(), 6U);
    EXPECT_EQ(messages[3].role, Role::error);
    EXPECT_FALSE(messages[3].text.isEmpty());
    const auto requests = proxy.requests();
    ASSERT_EQ(requests.size(), 3U);
    // The third request carries the first exchange only, then itself.
    const std::vector<std::string> third = sentTexts(requests[2]);
    // The failed "druhá" is left out: a question without an answer would put two user turns in a
    // row.
    ASSERT_EQ(third.size(), 3U);
    EXPECT_EQ(third[0], "první");
    EXPECT_EQ(third[1], "První odpověď");
    // Two successful exchanges of two turns each; the failed one added nothing.
    EXPECT_EQ(controller->history().size(), 4U);
}

TEST_F(ControllerFixture, WithoutASignedInAccountARequestEndsAsAnErrorMessage) {
    // The fixture signs in on construction, so the account has to be signed out again here.
    signOut();
    controller->setMode(Mode::ask);
    controller->setInput(QStringLiteral("Ahoj"));
    controller->send(project, QStringLiteral("List 1"));
    ASSERT_TRUE(waitIdle());
    ASSERT_EQ(controller->messages().size(), 2U);
    EXPECT_EQ(controller->messages()[1].role, Role::error);
    EXPECT_FALSE(controller->messages()[1].text.isEmpty());
    EXPECT_TRUE(controller->history().empty());
    // The request fails before anything reaches the proxy, yet it ends like any other: with an
    // error message and one step of the usage revision.
    EXPECT_TRUE(proxy.requests().empty());
    EXPECT_EQ(controller->usageRevision(), 1);
}

TEST_F(ControllerFixture, ARequestCarriesTheLastEightTurns) {
    controller->setMode(Mode::ask);
    // Six exchanges, one after the other, so the sixth request starts with ten turns in the
    // history, two from each of the five before it.
    for (int i = 1; i <= 6; ++i) {
        proxy.script({AIProxyStandIn::reply("odpověď " + std::to_string(i))});
        controller->setInput(QStringLiteral("otázka %1").arg(i));
        controller->send(project, QStringLiteral("List 1"));
        ASSERT_TRUE(waitIdle());
    }
    const std::vector<std::string> last = sentTexts(proxy.requests().back());
    // Eight earlier turns and the new question make nine. The first exchange is dropped whole, so
    // the request still begins with a question of the user.
    ASSERT_EQ(last.size(), 9U);
    EXPECT_EQ(last[0], "otázka 2") << "turns 3 to 10 of ten";
    EXPECT_EQ(last[7], "odpověď 5");
}

TEST_F(ControllerFixture, AnAnswerFromAnotherModelReloadsTheModelsAndEveryRequestTheLimit) {
    // Loads the list first: with no model chosen, the one taken from it is "fast", which the
    // service is then made to refuse.
    controller->loadModels();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !controller->loadingModels(); }, 60'000));
    ASSERT_EQ(controller->chooseModel(), QStringLiteral("fast"));
    EXPECT_EQ(count("/v1/ai/models"), 1U);

    // The service does not know "fast": the client falls back to the first built-in model.
    proxy.script({{404, R"({"error": {"message": "no such model"}})", {}, false, false, {}},
                  AIProxyStandIn::reply("Ahoj")});
    controller->setMode(Mode::ask);
    controller->setInput(QStringLiteral("Ahoj"));
    controller->send(project, QStringLiteral("List 1"));
    ASSERT_TRUE(waitIdle());
    // Counts finished sends, not calls to the proxy: two calls were made here, but the revision
    // rises by one.
    EXPECT_EQ(controller->usageRevision(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller->limit().has_value(); }, 60'000));
    EXPECT_EQ(controller->limit()->used, 5);
    EXPECT_EQ(controller->limit()->budget, 20);
    // The answer came from another model than the one asked for, so the list is out of date and is
    // fetched a second time.
    ASSERT_TRUE(QTest::qWaitFor([&] { return count("/v1/ai/models") == 2U; }, 60'000));
    EXPECT_EQ(count("/v1/ai/usage"), 1U);
}

TEST_F(ControllerFixture, TheEffectiveModelFallsBackInOrder) {
    const auto model = [](const char* id, const char* status, bool recommended) {
        return nlohmann::json{{"id", id},
                              {"title", std::string("Model ") + id},
                              {"provider", "p"},
                              {"status", status},
                              {"recommended", recommended}};
    };
    struct Case {
        nlohmann::json models;
        std::optional<QString> chosen;
        QString model;
        QString title;
    };
    // The order is: the chosen model if available, the recommended one if available, another
    // available one, then the built-in id. In the third case the chosen "a" is also the
    // recommended one but busy, so "b" is used. The title comes from the list when the id is in
    // it, even for a busy model; otherwise the id itself is shown.
    const Case cases[] = {
        {{model("a", "available", false), model("b", "available", true)},
         QStringLiteral("a"),
         QStringLiteral("a"),
         QStringLiteral("Model a")},
        {{model("a", "available", false), model("b", "available", true)},
         QStringLiteral("gone"),
         QStringLiteral("b"),
         QStringLiteral("Model b")},
        {{model("a", "busy", true), model("b", "available", false)},
         QStringLiteral("a"),
         QStringLiteral("b"),
         QStringLiteral("Model b")},
        {{model("gemini-flash-lite-latest", "busy", true)},
         std::nullopt,
         QStringLiteral("gemini-flash-lite-latest"),
         QStringLiteral("Model gemini-flash-lite-latest")},
        {nlohmann::json::array(), std::nullopt, QStringLiteral("gemini-flash-lite-latest"),
         QStringLiteral("gemini-flash-lite-latest")},
    };
    for (const Case& c : cases) {
        // The answer applies to the next request to the service, so it has to be set before
        // loadModels().
        service.scriptNext({200, c.models.dump()});
        controller->loadModels();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !controller->loadingModels(); }, 60'000));
        // The choice lasts from one case to the next, so each case sets its own, or clears it with
        // nullopt.
        controller->setChosen(c.chosen);
        EXPECT_EQ(controller->chooseModel(), c.model) << c.models.dump();
        EXPECT_EQ(controller->modelTitle(), c.title) << c.models.dump();
    }
}

TEST_F(ControllerFixture, AFailedModelLoadKeepsTheList) {
    controller->loadModels();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !controller->loadingModels(); }, 60'000));
    ASSERT_EQ(controller->choices().size(), 2U);
    // The body carries a code and a sentence for the user; the sentence is what modelError() has
    // to return.
    service.scriptNext({503, R"({"error": "down", "message": "Služba spí."})"});
    controller->loadModels();
    EXPECT_TRUE(controller->loadingModels());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !controller->loadingModels(); }, 60'000));
    EXPECT_EQ(controller->modelError(), QStringLiteral("Služba spí."));
    // The two models loaded before stay usable, although the latest load failed.
    EXPECT_EQ(controller->choices().size(), 2U);
    controller->loadModels();
    // Checked before the answer arrives: the old failure goes when the load starts, not when it
    // succeeds.
    EXPECT_FALSE(controller->modelError()) << "a new load clears the old failure";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !controller->loadingModels(); }, 60'000));
}

TEST_F(ControllerFixture, ScopeAndModelLiveInTheSettings) {
    controller->setScope(Scope::page);
    EXPECT_EQ(settings.stringValue("TarvikAIScope"), "page");
    controller->setScope(Scope::project);
    EXPECT_EQ(settings.stringValue("TarvikAIScope"), "project");
    controller->setChosen(QStringLiteral("fast"));
    EXPECT_EQ(settings.stringValue("TarvikAIModel"), "fast");
    // A second controller shares only the settings and the account with the first, so it proves
    // that the value was stored and not just kept in memory.
    EXPECT_EQ(remade()->chosen(), QStringLiteral("fast"));
    EXPECT_EQ(remade()->scope(), Scope::project);

    controller->setChosen(std::nullopt);
    // Choosing no model removes the key instead of storing an empty name.
    EXPECT_FALSE(settings.value("TarvikAIModel"));
    EXPECT_FALSE(remade()->chosen());
    // The stored word has to match exactly, case included: "Project" is not "project". Anything
    // unknown, the empty text too, gives the page scope, as does a missing key.
    for (const char* stored : {"Project", "whole", ""}) {
        settings.set("TarvikAIScope", std::string(stored));
        EXPECT_EQ(remade()->scope(), Scope::page) << stored;
    }
    settings.remove("TarvikAIScope");
    EXPECT_EQ(remade()->scope(), Scope::page);
}

TEST_F(ControllerFixture, ClearingEmptiesTheChatAndTheConversationOnly) {
    proxy.script({AIProxyStandIn::reply("Odpověď")});
    controller->setMode(Mode::ask);
    controller->setInput(QStringLiteral("Otázka"));
    controller->send(project, QStringLiteral("List 1"));
    ASSERT_TRUE(waitIdle());
    // Typed after the answer, so it is a draft of the next question, which clearing must keep
    // along with the mode.
    controller->setInput(QStringLiteral("rozepsáno"));
    controller->clear();
    EXPECT_TRUE(controller->messages().empty());
    EXPECT_TRUE(controller->history().empty());
    EXPECT_EQ(controller->input(), QStringLiteral("rozepsáno"));
    EXPECT_EQ(controller->mode(), Mode::ask);
}

TEST_F(ControllerFixture, AnOutcomeIsRecordedOnTheMessageWithThatId) {
    controller->append(AIController::Message::make(Role::assistant, QStringLiteral("a")));
    controller->append(AIController::Message::make(Role::assistant, QStringLiteral("b")));
    // Ids are given by make(), so the one of the second message is read back from the list to
    // address it.
    const QUuid second = controller->messages()[1].id;
    int changes = 0;
    // Connected after both appends, so the counter sees only what the markings cause.
    QObject::connect(controller.get(), &AIController::messagesChanged, [&] { ++changes; });
    EXPECT_TRUE(controller->markInserted(second, QStringLiteral("List 2")));
    EXPECT_FALSE(controller->messages()[0].insertedPage);
    EXPECT_EQ(controller->messages()[1].insertedPage, QStringLiteral("List 2"));
    // An unknown id is refused and sends no signal, so the count stays at the one change made
    // above.
    EXPECT_FALSE(controller->markInserted(QUuid::createUuid(), QStringLiteral("x")));
    EXPECT_EQ(changes, 1);
}

TEST_F(ControllerFixture, AClosedWindowDropsTheAnswer) {
    AIProxyStandIn::Answer slow = AIProxyStandIn::reply("Pozdě");
    slow.held = true;
    proxy.script({slow});
    controller->setMode(Mode::ask);
    controller->setInput(QStringLiteral("Otázka"));
    controller->send(project, QStringLiteral("List 1"));
    // Deletes the controller while its request is still held at the proxy, which is what closing a
    // window during a request does.
    controller.reset();
    // The answer arrives only after the controller has gone.
    proxy.release();
    // Waits for the worker threads to finish, so that the late answer has really been received
    // before the check.
    ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(60'000));
    // Runs what the workers posted to this thread. A call into the deleted controller would happen
    // here, and passing means that the test gets beyond this line without a crash.
    QCoreApplication::processEvents();
    SUCCEED() << "nothing arrived at the deleted controller";
}

} // namespace
} // namespace tarvik
