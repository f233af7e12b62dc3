/*
 * Finds saved blocks by id and has the model insert them into the document, reporting the outcome
 * through the caller's callback.
 */
#include "canvas/AccountSavedBlocks.h"

#include "shell/QvnDocument.h"
#include "shell/SavedBlocks.h"

#include <utility>

namespace tarvik {

AccountSavedBlocks::AccountSavedBlocks(SavedBlocks& model, QvnDocument& document)
    : m_model(&model), m_document(&document) {}

bool AccountSavedBlocks::contains(const QUuid& id) const {
    return m_model && m_model->block(id);
}

void AccountSavedBlocks::insert(const QUuid& id, Completion done) {
    const SavedBlock* block = m_model && m_document ? m_model->block(id) : nullptr;
    // An unknown id ends here at once, with neither a macro nor a message.
    if (!block) {
        done(std::nullopt, std::nullopt);
        return;
    }
    QPointer<SavedBlocks> model = m_model;
    m_model->insert(*block, *m_document,
                    [model, done = std::move(done)](std::optional<QString> macro) {
                        // If the model is destroyed before the insertion reports back, the
                        // callback is not called.
                        if (!model) {
                            return;
                        }
                        // The model's message is passed on only when there is no macro.
                        done(macro, macro ? std::nullopt : model->message());
                    });
}

} // namespace tarvik
