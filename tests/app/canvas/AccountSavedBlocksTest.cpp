/*
 * Checks the adapter that offers an account's saved blocks to the canvas by id. An insert passes
 * from AccountSavedBlocks through the SavedBlocks model to its service, and the answer returns
 * through callbacks as either a macro name or a message. A stub service plays both outcomes, so no
 * account or network is involved.
 */
#include "canvas/AccountSavedBlocks.h"

#include "shell/QvnDocument.h"
#include "shell/SavedBlocks.h"

#include <gtest/gtest.h>

#include <memory>

namespace tarvik {
namespace {

/// An account service whose insert answers with the name it is given.
class AnsweringService : public SavedBlocks::Service {
public:
    explicit AnsweringService(std::optional<QString> answer) : m_answer(std::move(answer)) {}
    bool signedIn() const override { return true; }
    void refresh(SavedBlocks&, bool) override {}
    void insert(SavedBlocks& model, const SavedBlock&, QvnDocument&,
                std::function<void(std::optional<QString>)> done) override {
        if (!m_answer) {
            // The message has to be in the model before done is called, because the adapter hands
            // on the model's message when the answer is empty.
            model.setMessage(QStringLiteral("Blok se nepodařilo stáhnout."));
        }
        // Answers within the call, which lets the test read the result right after insert.
        done(m_answer);
    }
    void save(SavedBlocks&, const QString&, QvnDocument&, std::function<void(bool)>) override {}
    void remove(SavedBlocks&, const SavedBlock&) override {}
    void rename(SavedBlocks&, const SavedBlock&, const QString&, QvnDocument&) override {}
    void update(SavedBlocks&, const QString&, QvnDocument&) override {}
    void saveChanges(SavedBlocks&, const QString&, QvnDocument&) override {}
    bool isModified(const QString&, QvnDocument&) override { return false; }
    void scheduleLinkCheck(SavedBlocks&, QvnDocument&) override {}

private:
    std::optional<QString> m_answer;
};

TEST(AccountSavedBlocks, AnswersWithTheMacroOrTheModelsMessage) {
    SavedBlock block;
    block.id = QUuid::createUuid();
    block.name = QStringLiteral("Blikač");
    QvnDocument document;

    for (const std::optional<QString>& answer :
         {std::optional<QString>(QStringLiteral("Blikač")), std::optional<QString>()}) {
        // A new model for each answer, so no message carries over from one round to the next.
        SavedBlocks model;
        model.setService(std::make_unique<AnsweringService>(answer));
        model.setBlocks({block});
        AccountSavedBlocks source(model, document);
        EXPECT_TRUE(source.contains(block.id));
        EXPECT_FALSE(source.contains(QUuid::createUuid()));

        std::optional<QString> macro;
        std::optional<QString> message;
        source.insert(block.id, [&](std::optional<QString> m, std::optional<QString> text) {
            macro = std::move(m);
            message = std::move(text);
        });
        EXPECT_EQ(macro, answer);
        // Exactly one of the two is set: a name comes without a message, and a missing name comes
        // with the service's text.
        EXPECT_EQ(message, answer ? std::nullopt
                                  : std::optional(QStringLiteral("Blok se nepodařilo stáhnout.")));
    }
}

} // namespace
} // namespace tarvik
