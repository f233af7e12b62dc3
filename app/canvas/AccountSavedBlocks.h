#pragma once

#include "canvas/CanvasHooks.h"

#include <QPointer>

namespace tarvik {

class QvnDocument;
class SavedBlocks;

/// The blocks saved to the signed-in account ("Moje bloky") as the canvas inserts them: a
/// dropped saved block becomes the project macro the account model adds or finds for it.
class AccountSavedBlocks : public SavedBlockSource {
public:
    /// The model and the document must outlive this source or be deleted first; an answer
    /// arriving after the model is gone is dropped.
    AccountSavedBlocks(SavedBlocks& model, QvnDocument& document);

    bool contains(const QUuid& id) const override;
    void insert(const QUuid& id, Completion done) override;

private:
    QPointer<SavedBlocks> m_model;
    QPointer<QvnDocument> m_document;
};

} // namespace tarvik
