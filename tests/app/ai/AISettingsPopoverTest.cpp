/*
 * Checks the wording of the AI usage limit and the settings popover that shows it next to the
 * model list and the sign-in state. The wording tests call functions of AIChatView directly. The
 * popover tests do not fill the widgets themselves: they script a server reply, have the
 * controller send the request, wait for it to finish and then read what the popover made of the
 * controller's new state. A reply has to be scripted before the request that is to receive it.
 */
#include "ai/AISettingsPopover.h"

#include "ai/AIChatView.h"
#include "ai/AIRowButton.h"
#include "app/ai/AIChatTestSupport.h"
#include "breadboard/SystemColors.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace tarvik {
namespace {

using Usage = AIController::Usage;

// Percentages round half up, so 125 of 1000 gives 13 %, and use that is not zero shows at least 1
// %, as with 1 of 1000. The limit counts as used up once used reaches the budget; 995 of 1000
// still reads "100 %". A budget of zero or less is used up even with nothing used, so that check
// comes before "zatím nevyužito". A period other than "day" reads as a month.
TEST(AIUsageTextTest, UsageText) {
    struct Case {
        const char* period;
        std::int64_t used;
        std::int64_t budget;
        const char* text;
    };
    const Case cases[] = {
        {"day", 37, 100, "dnes využito 37 % limitu"},
        {"month", 37, 100, "tento měsíc využito 37 % limitu"},
        {"week", 37, 100, "tento měsíc využito 37 % limitu"},
        {"day", 1, 1000, "dnes využito 1 % limitu"},
        {"day", 5, 1000, "dnes využito 1 % limitu"},
        {"day", 125, 1000, "dnes využito 13 % limitu"},
        {"day", 995, 1000, "dnes využito 100 % limitu"},
        {"day", 1000, 1000, "dnešní limit je vyčerpaný"},
        {"month", 1200, 1000, "měsíční limit je vyčerpaný"},
        {"day", 0, 100, "dnes zatím nevyužito"},
        {"month", 0, 100, "tento měsíc zatím nevyužito"},
        {"day", 0, 0, "dnešní limit je vyčerpaný"},
        {"month", 3, -5, "měsíční limit je vyčerpaný"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AIChatView::usageText(Usage{c.period, c.used, c.budget, ""}),
                  QString::fromUtf8(c.text))
            << c.period << " " << c.used << "/" << c.budget;
    }
    EXPECT_FALSE(AIChatView::usageText(std::nullopt));
}

// The daily note ignores the date. The monthly one splits it at dashes, skips empty and
// non-numeric parts and needs three numbers: "2025-xx-04-01" leaves 2025, 4 and 1, giving "1. 4.".
// With fewer numbers, as in "2025-04", the text is put in unchanged and no full stop follows.
TEST(AIUsageTextTest, ResetNote) {
    struct Case {
        const char* period;
        const char* resetsOn;
        const char* note;
    };
    const Case cases[] = {
        {"day", "2025-04-01", "Denní limit stačí zhruba na 3 dotazy a obnoví se o půlnoci."},
        {"month", "2025-04-01", "Měsíční limit se obnoví 1. 4."},
        {"month", "2025--12--31", "Měsíční limit se obnoví 31. 12."},
        {"month", "2025-xx-04-01", "Měsíční limit se obnoví 1. 4."},
        {"month", "2025-04", "Měsíční limit se obnoví 2025-04"},
        {"month", "1. dubna", "Měsíční limit se obnoví 1. dubna"},
        {"month", "", "Měsíční limit se obnoví "},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AIChatView::resetNote(Usage{c.period, 1, 10, c.resetsOn}),
                  QString::fromUtf8(c.note))
            << c.resetsOn;
    }
}

// The popover is built by a member initializer, which runs before SetUp(), so the base fixture
// must have its controller ready by the end of its own constructor. As a member of the derived
// fixture, the popover is also destroyed before the base's members.
struct PopoverFixture : test::AIChatFixture {
    AISettingsPopover popover{*controller};

    // Returns once the controller has finished loading; the minute is an upper bound, not a delay.
    // A failed ASSERT leaves just this helper, so callers still check that their rows exist.
    void loadModels(const nlohmann::json& models) {
        service.scriptNext({200, models.dump()});
        controller->loadModels();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !controller->loadingModels(); }, 60'000));
    }
    // Rows carry the model id as their object name. Look a row up again after a change instead of
    // keeping the pointer, as the list may have been rebuilt; an unknown id gives null.
    AIRowButton* row(const char* id) const {
        return popover.modelList()->findChild<AIRowButton*>(QString::fromUtf8(id));
    }
    static bool hasMark(const AIRowButton* row) {
        const auto* mark = row->findChild<QLabel*>(QStringLiteral("recommended"));
        return mark && mark->text() == QStringLiteral("výchozí");
    }
};

TEST_F(PopoverFixture, ModelRows) {
    const auto model = [](const char* id, const char* status, bool recommended) {
        return nlohmann::json{
            {"id", id},         {"title", std::string("Model ") + id}, {"provider", "Google"},
            {"status", status}, {"recommended", recommended},          {"note", "rychlý"}};
    };
    // The three models separate the two flags: a is usable but not recommended, b is both, and c
    // is recommended but under maintenance, so its row must be disabled, faded and without the
    // default mark.
    loadModels({model("a", "available", false), model("b", "available", true),
                model("c", "maintenance", true)});
    ASSERT_TRUE(row("a") && row("b") && row("c"));
    EXPECT_TRUE(row("a")->isEnabled());
    EXPECT_FALSE(row("a")->graphicsEffect());
    EXPECT_FALSE(hasMark(row("a")));
    EXPECT_TRUE(hasMark(row("b")));
    EXPECT_FALSE(row("c")->isEnabled());
    const auto* faded = qobject_cast<QGraphicsOpacityEffect*>(row("c")->graphicsEffect());
    ASSERT_TRUE(faded);
    EXPECT_DOUBLE_EQ(faded->opacity(), 0.5);
    EXPECT_FALSE(hasMark(row("c"))) << "an unavailable model is never the default";
    bool description = false;
    for (const QLabel* label : row("a")->findChildren<QLabel*>()) {
        description |= label->text() == QStringLiteral("Google · rychlý");
    }
    EXPECT_TRUE(description);

    // With nothing picked, the recommended available model is used and gets the check mark. This
    // is not stored as a choice: chosen() is still empty after the click on c below.
    EXPECT_EQ(controller->chooseModel(), QStringLiteral("b"));
    EXPECT_TRUE(row("b")->findChild<QLabel*>(QStringLiteral("checkmark.circle.fill")));
    row("c")->click();
    EXPECT_FALSE(controller->chosen()) << "a disabled row picks nothing";
    // An explicit pick overrides the recommendation and is written to the settings. The check mark
    // moves to a, and b falls back to the empty circle.
    row("a")->click();
    EXPECT_EQ(controller->chosen(), QStringLiteral("a"));
    EXPECT_EQ(settings.stringValue("TarvikAIModel"), "a");
    ASSERT_TRUE(row("a") && row("b"));
    EXPECT_TRUE(row("a")->findChild<QLabel*>(QStringLiteral("checkmark.circle.fill")));
    EXPECT_TRUE(row("b")->findChild<QLabel*>(QStringLiteral("circle")));
}

TEST_F(PopoverFixture, TheServerLineSaysWhenSignInIsNeeded) {
    EXPECT_EQ(popover.serverText()->text(),
              QString::fromUtf8("AI běží přes server Tarviku s tvým Tarvik ID"));
    EXPECT_TRUE(popover.findChild<QLabel*>(QStringLiteral("checkmark.shield.fill")));

    signOut();
    EXPECT_EQ(
        popover.serverText()->text(),
        QString::fromUtf8("AI potřebuje přihlášení – přihlas se k Tarvik ID (účet je zdarma)."));
    EXPECT_FALSE(popover.findChild<QLabel*>(QStringLiteral("checkmark.shield.fill")))
        << "no mark of a working connection while signed out";
    // The first popover learned of the sign-out while it existed. One built afterwards must read
    // the same state in its constructor, without any change to react to.
    AISettingsPopover opened(*controller);
    EXPECT_EQ(opened.serverText()->text(), popover.serverText()->text());
}

// Follows one popover through three states: nothing loaded, where the text shows without a
// spinner; a request under way; and a failed reload.
TEST_F(PopoverFixture, LoadingAndFailure) {
    EXPECT_FALSE(popover.loadingText()->isHidden()) << "nothing is loaded yet";
    EXPECT_EQ(popover.loadingText()->text(), QStringLiteral("Načítám modely…"));
    EXPECT_TRUE(popover.spinner()->isHidden());
    // The request finishes later, in the event loop, so the checks that follow still see the
    // loading state. No reply is scripted, so the service gives its own answer, the two models
    // counted at the end.
    controller->loadModels();
    EXPECT_FALSE(popover.loadingText()->isHidden());
    EXPECT_FALSE(popover.spinner()->isHidden());
    EXPECT_FALSE(popover.reloadButton()->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !controller->loadingModels(); }, 60'000));
    EXPECT_TRUE(popover.loadingText()->isHidden());
    EXPECT_TRUE(popover.spinner()->isHidden());
    EXPECT_TRUE(popover.reloadButton()->isEnabled());

    service.scriptNext({503, R"({"error": "down", "message": "Služba spí."})"});
    // The wait below relies on the click starting the load at once; were loadingModels() still
    // false on return, the wait would end before the reply came.
    popover.reloadButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !controller->loadingModels(); }, 60'000));
    EXPECT_FALSE(popover.errorText()->isHidden());
    EXPECT_EQ(popover.errorText()->text(), QStringLiteral("Služba spí."));
    EXPECT_EQ(popover.errorText()->palette().color(QPalette::WindowText),
              systemColor(SystemColor::orange));
    EXPECT_EQ(popover.modelList()->findChildren<AIRowButton*>().size(), 2) << "the old list stays";
    EXPECT_TRUE(popover.reloadButton()->isEnabled());
}

TEST_F(PopoverFixture, TheLimitBlock) {
    EXPECT_TRUE(popover.limitBlock()->isHidden());
    struct Case {
        nlohmann::json usage;
        // The bar counts in thousandths: 5 of 20 gives 250. It stops at 1000 when use exceeds the
        // budget, as with 30 of 20, and is also full for a budget of zero.
        int bar;
        const char* text;
        const char* reset;
    };
    const Case cases[] = {
        {{{"period", "day"}, {"used", 5}, {"budget", 20}, {"resetsOn", "zítra"}},
         250,
         "dnes využito 25 % limitu",
         "Denní limit stačí zhruba na 3 dotazy a obnoví se o půlnoci."},
        {{{"period", "month"}, {"used", 0}, {"budget", 0}, {"resetsOn", "2025-04-01"}},
         1000,
         "měsíční limit je vyčerpaný",
         "Měsíční limit se obnoví 1. 4."},
        {{{"period", "month"}, {"used", 30}, {"budget", 20}, {"resetsOn", "2025-04-01"}},
         1000,
         "měsíční limit je vyčerpaný",
         "Měsíční limit se obnoví 1. 4."},
    };
    for (const Case& c : cases) {
        service.scriptNext({200, c.usage.dump()});
        controller->refreshLimit();
        // Waits for the values themselves, because the controller may still hold the limit of the
        // case before. Neighbouring cases therefore have to differ in used or budget, or the wait
        // could end on the old reply.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return controller->limit() && controller->limit()->budget == c.usage["budget"] &&
                       controller->limit()->used == c.usage["used"];
            },
            60'000));
        EXPECT_FALSE(popover.limitBlock()->isHidden());
        EXPECT_EQ(popover.limitBar()->value(), c.bar) << c.text;
        EXPECT_EQ(popover.usageLabel()->text(), QString::fromUtf8(c.text));
        EXPECT_EQ(popover.resetLabel()->text(), QString::fromUtf8(c.reset));
    }
    // Unlike the model list, which survives a failed reload, the limit is cleared when its refresh
    // fails, and the block disappears with it.
    service.scriptNext({500, "{}"});
    controller->refreshLimit();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !controller->limit(); }, 60'000));
    EXPECT_TRUE(popover.limitBlock()->isHidden()) << "a failed refresh leaves no limit";
}

} // namespace
} // namespace tarvik
