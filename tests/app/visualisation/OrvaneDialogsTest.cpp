/*
 * Checks that makePrompt hides the typed text when the prompt mentions a PIN, whatever the letter
 * case, and that the start text and the Czech cancel button are there in both cases.
 */
#include "visualisation/OrvaneDialogs.h"

#include <QInputDialog>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <memory>

namespace tarvik {
namespace {

TEST(OrvaneDialogsTest, APromptForAPinHidesWhatIsTyped) {
    const struct Case {
        const char* prompt;
        bool hidden;
    } cases[] = {
        {"Zadej PIN", true}, {"Zadej pin pro ovládání", true},
        {"Nový Pin:", true}, {"Název receptury", false},
        {"", false},
    };
    for (const Case& c : cases) {
        // The dialog has no parent, so the unique_ptr alone owns it.
        const std::unique_ptr<QInputDialog> dialog(OrvaneDialogs::makePrompt(
            nullptr, QString::fromUtf8(c.prompt), QStringLiteral("1234")));
        EXPECT_EQ(dialog->textEchoMode() == QLineEdit::Password, c.hidden) << c.prompt;
        EXPECT_EQ(dialog->textValue(), QStringLiteral("1234"));
        EXPECT_EQ(dialog->cancelButtonText(), QStringLiteral("Zrušit"));
    }
}

} // namespace
} // namespace tarvik
